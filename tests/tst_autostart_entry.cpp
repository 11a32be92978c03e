#include "reminder/autostart_entry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The autostart entry that starts the program with the desktop: where it goes, that the desktop's own
// validator takes it, and that its Exec names the executable whatever its folder is called.
class AutostartEntryTest : public QObject {
    Q_OBJECT
private slots:
    void writtenValidAndRemoved_data();
    void writtenValidAndRemoved();
    void unwritableFolderIsRefused();
};

void AutostartEntryTest::writtenValidAndRemoved_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << u"/home/u/.local/opt/hibinowa/hibinowa"_qs
                           << u"\"/home/u/.local/opt/hibinowa/hibinowa\" --tray"_qs;
    QTest::newRow("spaces") << u"/home/u/My Apps/hibinowa"_qs << u"\"/home/u/My Apps/hibinowa\" --tray"_qs;
    QTest::newRow("Japanese") << u"/home/u/アプリ/ヒビノワ/hibinowa"_qs
                              << u"\"/home/u/アプリ/ヒビノワ/hibinowa\" --tray"_qs;
    QTest::newRow("quote, backquote, dollar")
        << u"/tmp/a\"b`c$d/hibinowa"_qs << u"\"/tmp/a\\\\\"b\\\\`c\\\\$d/hibinowa\" --tray"_qs;
    QTest::newRow("backslash") << u"/tmp/a\\b/hibinowa"_qs << u"\"/tmp/a\\\\\\\\b/hibinowa\" --tray"_qs;
    QTest::newRow("percent") << u"/tmp/100%/hibinowa"_qs << u"\"/tmp/100%%/hibinowa\" --tray"_qs;
}

void AutostartEntryTest::writtenValidAndRemoved()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);

    QTemporaryDir config;
    const AutostartEntry entry(config.path());
    QCOMPARE(entry.path(), config.filePath(u"autostart/hibinowa.desktop"_qs));
    QVERIFY(entry.write(executable));

    QFile file(entry.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QCOMPARE(lines.first(), u"[Desktop Entry]"_qs);
    QVERIFY(lines.contains(u"Exec="_qs + exec));
    QVERIFY(lines.contains(u"Type=Application"_qs));

    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_qs);
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing; scripts/install-deps installs it");
    QProcess validate;
    validate.start(validator, {entry.path()});
    QVERIFY(validate.waitForFinished());
    const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
    QVERIFY2(validate.exitCode() == 0 && !said.contains("error"), said.constData());

    // Written again (the executable moved): still one entry.
    QVERIFY(entry.write(executable + u"2"_qs));
    QVERIFY(entry.remove());
    QVERIFY(!QFile::exists(entry.path()));
    QVERIFY(entry.remove()); // nothing left to remove is no failure
}

void AutostartEntryTest::unwritableFolderIsRefused()
{
    QTemporaryDir config;
    QFile blocker(config.filePath(u"autostart"_qs)); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!AutostartEntry(config.path()).write(u"/opt/hibinowa/hibinowa"_qs));
}

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostart_entry.moc"
