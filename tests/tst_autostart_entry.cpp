/*
 * Writes autostart entries into temporary config folders and judges them by their text, by
 * decoding the Exec value and by running desktop-file-validate on the file. The table of good
 * paths gives the exact Exec text expected for each, and execArguments() decodes that same text
 * back to the path, so the table itself is checked against the executable. The table of bad paths
 * pairs each with its refusal, and the last case makes the folder impossible to create. The
 * validator has to be installed, as its absence fails the test.
 */
#include "reminder/autostart_entry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The autostart entry that starts the program with the desktop: where it goes, that the desktop's own
// validator takes it, that its Exec runs the executable whatever its folder is called, and that a path
// the entry cannot hold is refused with nothing written.
namespace {

// The argument vector an Exec value runs, read back as the desktop reads it: the string's escapes
// first, then the quoting, then "%%" as "%" (as tests/e2e/install-check reads the menu entry's).
QStringList execArguments(const QString &value)
{
    // Two layers of escaping are undone one after the other. A backslash in the path stands as
    // four in the file: this pass makes them two, and the pass over the quotes makes them one.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        // Steps over the escaped character too, so that the second backslash of a pair does not
        // start another escape.
        const QChar next = value[++i];
        if (next == u's')
            unescaped += u' ';
        else if (next == u'n')
            unescaped += u'\n';
        else if (next == u't')
            unescaped += u'\t';
        else if (next == u'r')
            unescaped += u'\r';
        else if (next == u'\\')
            unescaped += u'\\';
        else
            unescaped += QString(u'\\') + next;
    }
    QStringList arguments;
    // No value means that no argument has begun, which differs from an empty one: "" gives an
    // empty argument, while several spaces in a row give none.
    std::optional<QString> current;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes a backslash makes the next character literal, so an escaped quote mark
        // does not end the quoting. This test has to come before the one for quote marks.
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            current = current.value_or(QString()) + unescaped[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            current = current.value_or(QString());
        } else if (c == u' ' && !quoted) {
            if (current)
                arguments << *current;
            current.reset();
        } else {
            current = current.value_or(QString()) + c;
        }
    }
    // The last argument has no space after it to end it.
    if (current)
        arguments << *current;
    // Done after the splitting, on each argument: /tmp/100%%/hibinowa becomes /tmp/100%/hibinowa.
    for (QString &argument : arguments)
        argument.replace(u"%%"_qs, u"%"_qs);
    return arguments;
}

} // namespace

class AutostartEntryTest : public QObject {
    Q_OBJECT
private slots:
    void writtenValidAndRemoved_data();
    void writtenValidAndRemoved();
    void pathsAnEntryCannotHoldAreRefused_data();
    void pathsAnEntryCannotHoldAreRefused();
    void unwritableFolderIsRefused();
};

void AutostartEntryTest::writtenValidAndRemoved_data()
{
    QTest::addColumn<QByteArray>("executable");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << QByteArray("/home/u/.local/opt/hibinowa/hibinowa")
                           << u"\"/home/u/.local/opt/hibinowa/hibinowa\" --tray"_qs;
    QTest::newRow("spaces") << QByteArray("/home/u/My Apps/hibinowa") << u"\"/home/u/My Apps/hibinowa\" --tray"_qs;
    QTest::newRow("Japanese") << u"/home/u/アプリ/ヒビノワ/hibinowa"_qs.toUtf8()
                              << u"\"/home/u/アプリ/ヒビノワ/hibinowa\" --tray"_qs;
    // In the file each of the three characters has two backslashes before it: one is for the
    // quoting, and it is doubled because the string layer would otherwise consume it.
    QTest::newRow("quote, backquote, dollar")
        << QByteArray("/tmp/a\"b`c$d/hibinowa") << u"\"/tmp/a\\\\\"b\\\\`c\\\\$d/hibinowa\" --tray"_qs;
    QTest::newRow("backslash") << QByteArray("/tmp/a\\b/hibinowa") << u"\"/tmp/a\\\\\\\\b/hibinowa\" --tray"_qs;
    QTest::newRow("percent") << QByteArray("/tmp/100%/hibinowa") << u"\"/tmp/100%%/hibinowa\" --tray"_qs;
    // Undoubled, %f and %u are field codes that the desktop replaces with files or addresses.
    QTest::newRow("a field code's look") << QByteArray("/tmp/%f %u/hibinowa") << u"\"/tmp/%%f %%u/hibinowa\" --tray"_qs;
    QTest::newRow("all of them") << u"/tmp/a b\"c$d`e\\f%g;h'i&j|k/ヒビノワ/hibinowa"_qs.toUtf8()
                                 << u"\"/tmp/a b\\\\\"c\\\\$d\\\\`e\\\\\\\\f%%g;h'i&j|k/ヒビノワ/hibinowa\" --tray"_qs;
}

void AutostartEntryTest::writtenValidAndRemoved()
{
    QFETCH(QByteArray, executable);
    QFETCH(QString, exec);

    QTemporaryDir config;
    const AutostartEntry entry(config.path());
    // The test does not create the autostart folder, so write() has to do it.
    QCOMPARE(entry.path(), config.filePath(u"autostart/hibinowa.desktop"_qs));
    // No value means success; a refusal would be returned otherwise.
    QCOMPARE(entry.write(executable), std::nullopt);

    QFile file(entry.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QCOMPARE(lines.first(), u"[Desktop Entry]"_qs);
    // Compares whole lines, so anything before or after the expected value makes it fail.
    QVERIFY(lines.contains(u"Exec="_qs + exec));
    QVERIFY(lines.contains(u"Type=Application"_qs));
    // A second Exec line would make it unclear which command the desktop runs.
    QCOMPARE(lines.filter(QRegularExpression(u"^Exec"_qs)).size(), 1);
    // The desktop runs the executable, with --tray.
    QCOMPARE(execArguments(exec), (QStringList{QString::fromUtf8(executable), u"--tray"_qs}));

    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_qs);
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing; scripts/install-deps installs it");
    QProcess validate;
    validate.start(validator, {entry.path()});
    QVERIFY(validate.waitForFinished());
    // Both output channels are read, so that the validator's own words appear in the failure
    // message. Mere warnings do not fail the test.
    const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
    QVERIFY2(validate.exitCode() == 0 && !said.contains("error"), said.constData());

    // Written again (the executable moved): still one entry.
    QCOMPARE(entry.write(executable + "2"), std::nullopt);
    QVERIFY(entry.remove());
    QVERIFY(!QFile::exists(entry.path()));
    QVERIFY(entry.remove()); // nothing left to remove is no failure
}

void AutostartEntryTest::pathsAnEntryCannotHoldAreRefused_data()
{
    using Refusal = AutostartEntry::Refusal;
    // A path that is absolute but cannot be written into the entry gives UnwritableExecutablePath;
    // an empty or relative one gives UnknownExecutable.
    QTest::addColumn<QByteArray>("executable");
    QTest::addColumn<Refusal>("refusal");

    // A line of its own would be a second Exec, run at login.
    QTest::newRow("a line break") << QByteArray("/home/u/a\nExec=/bin/sh -c evil\n/hibinowa")
                                  << Refusal::UnwritableExecutablePath;
    QTest::newRow("a carriage return") << QByteArray("/home/u/a\rb/hibinowa") << Refusal::UnwritableExecutablePath;
    QTest::newRow("a tab") << QByteArray("/home/u/a\tb/hibinowa") << Refusal::UnwritableExecutablePath;
    QTest::newRow("an escape") << QByteArray("/home/u/a\x1b[31mb/hibinowa") << Refusal::UnwritableExecutablePath;
    // This one is valid UTF-8 and no ASCII control character, so neither of those checks alone
    // would catch it.
    QTest::newRow("a line separator") << u"/home/u/a\u2028b/hibinowa"_qs.toUtf8() << Refusal::UnwritableExecutablePath;
    // 日本 in Shift_JIS, as a folder made on an older system is named.
    QTest::newRow("not UTF-8") << QByteArray("/home/u/\x93\xfa\x96\x7b/hibinowa") << Refusal::UnwritableExecutablePath;
    QTest::newRow("empty") << QByteArray() << Refusal::UnknownExecutable;
    QTest::newRow("relative") << QByteArray("hibinowa") << Refusal::UnknownExecutable;
}

void AutostartEntryTest::pathsAnEntryCannotHoldAreRefused()
{
    QFETCH(QByteArray, executable);
    QFETCH(AutostartEntry::Refusal, refusal);

    QTemporaryDir config;
    const AutostartEntry entry(config.path());
    QCOMPARE(entry.write(executable), std::optional<AutostartEntry::Refusal>(refusal));
    QVERIFY(!QFile::exists(entry.path()));
    // execLine() has to refuse the same paths as write(), as a caller can use it without an entry.
    QCOMPARE(AutostartEntry::execLine(executable), std::nullopt);
}

void AutostartEntryTest::unwritableFolderIsRefused()
{
    QTemporaryDir config;
    // A plain file of that name stops the folder from being created whatever rights the user has,
    // even for root, whom permission bits would not stop.
    QFile blocker(config.filePath(u"autostart"_qs)); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(AutostartEntry(config.path()).write("/opt/hibinowa/hibinowa"),
             std::optional<AutostartEntry::Refusal>(AutostartEntry::Refusal::Unwritable));
}

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostart_entry.moc"
