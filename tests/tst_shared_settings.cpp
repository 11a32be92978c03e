// The user's settings shared by copies of the program running at once, each in a process of its own.

#include "foundation/internal/locked_file.h"
#include "foundation/user_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const QString lastShown = u"reminder/lastShown"_qs;

const QString today = u"2026-12-15"_qs;

// The keys the copies claim: the first is the reminder's; the others stand for more of its kind.
QString claimKey(int index)
{
    return index == 0 ? lastShown : lastShown + QString::number(index);
}

// A copy of the program in a child process: reads the settings at its start, says "ready", and on a
// line from the test claims today for each of `keys` keys in turn, then prints how many it got.
int runCopy(const QString &path, int keys)
{
    UserSettings settings(path);
    settings.value(lastShown);
    std::puts("ready");
    std::fflush(stdout);
    std::string go;
    if (!std::getline(std::cin, go))
        return 2;
    int claimed = 0;
    for (int key = 0; key < keys; ++key)
        claimed += settings.claimSharedValue(claimKey(key), today);
    std::printf("%d\n", claimed);
    return 0;
}

void startCopies(std::vector<std::unique_ptr<QProcess>> &running, int copies, const QString &path, int keys)
{
    for (int copy = 0; copy < copies; ++copy) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), {u"--copy"_qs, path, QString::number(keys)});
        running.push_back(std::move(process));
    }
    for (const auto &process : running) {
        QVERIFY(process->waitForReadyRead(30'000));
        QCOMPARE(process->readLine(), QByteArray("ready\n"));
    }
}

// How many processes wait for a lock on the file at `path`: the lines of /proc/locks marked "->" that
// name its inode ("1: -> FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF").
int waitingForLockOn(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    QFile locks(u"/proc/locks"_qs);
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(status.st_ino)) + ' ';
    int waiting = 0;
    for (const QByteArray &line : locks.readAll().split('\n'))
        waiting += line.contains("->") && line.contains(inode);
    return waiting;
}

} // namespace

class SharedSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void oneOfTheCopiesClaimsAValue_data();
    void oneOfTheCopiesClaimsAValue();
    void aClaimWaitsForOneUnderWay();
    void sharedValuesAsEarlierVersionsKeptThem();
};

void SharedSettingsTest::oneOfTheCopiesClaimsAValue_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("before"); // the shared value before the copies start; empty: none
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("claimed");

    for (const int copies : {2, 6}) {
        QTest::addRow("%d copies, nothing before", copies) << copies << QString() << 1 << 1;
        QTest::addRow("%d copies, yesterday before", copies) << copies << u"2026-12-14"_qs << 1 << 1;
        QTest::addRow("%d copies, claimed before they started", copies) << copies << u"2026-12-15"_qs << 1 << 0;
    }
}

// Copies claiming the same value at the same moment (each one's reminder due at 8:00): one gets it.
void SharedSettingsTest::oneOfTheCopiesClaimsAValue()
{
    QFETCH(int, copies);
    QFETCH(QString, before);
    QFETCH(int, keys);
    QFETCH(int, claimed);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"hibinowa.conf"_qs);
    UserSettings(path).setValue(u"view/holidays"_qs, true);
    if (!before.isEmpty())
        UserSettings(path).setSharedValue(lastShown, before);

    std::vector<std::unique_ptr<QProcess>> running;
    startCopies(running, copies, path, keys);
    for (const auto &process : running)
        process->write("go\n");
    int got = 0;
    for (const auto &process : running) {
        QVERIFY(process->waitForFinished(30'000));
        QCOMPARE(process->exitCode(), 0);
        bool isNumber = false;
        got += process->readAll().trimmed().toInt(&isNumber);
        QVERIFY(isNumber);
    }
    QCOMPARE(got, claimed);
    for (int key = 0; key < keys; ++key)
        QCOMPARE(UserSettings(path).sharedValue(claimKey(key)), today);
    QCOMPARE(UserSettings(path).value(u"view/holidays"_qs).toBool(), true);
}

// A copy whose claim comes while another's is under way waits for it, and then finds the value taken:
// the look and the change are one step. The test holds the lock as a copy in the middle of its claim.
void SharedSettingsTest::aClaimWaitsForOneUnderWay()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"hibinowa.conf"_qs);
    UserSettings(path).setSharedValue(lastShown, u"2026-12-14"_qs);
    const QString sharedPath = folder.filePath(u"hibinowa.shared"_qs);
    QVERIFY(QFile::exists(sharedPath));

    std::vector<std::unique_ptr<QProcess>> running;
    startCopies(running, 3, path, 1);
    {
        LockedFile claimUnderWay(sharedPath, LockedFile::Changing);
        QVERIFY(claimUnderWay.isOpen());
        for (const auto &process : running)
            process->write("go\n");
        QTRY_COMPARE_WITH_TIMEOUT(waitingForLockOn(sharedPath), 3, 30'000);
        QVERIFY(claimUnderWay.replaceBytes("reminder/lastShown=2026-12-15\n"));
    }
    for (const auto &process : running) {
        QVERIFY(process->waitForFinished(30'000));
        QCOMPARE(process->readAll(), QByteArray("0\n"));
    }
}

// Earlier versions kept the day of the last reminder among the settings: it stands until a shared
// value is set, so an update on the day of a reminder brings no second one.
void SharedSettingsTest::sharedValuesAsEarlierVersionsKeptThem()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"hibinowa.conf"_qs);
    UserSettings(path).setValue(lastShown, u"2026-12-15"_qs);
    UserSettings settings(path);
    QCOMPARE(settings.sharedValue(lastShown), u"2026-12-15"_qs);
    QVERIFY(!settings.claimSharedValue(lastShown, u"2026-12-15"_qs));
    QVERIFY(settings.claimSharedValue(lastShown, u"2026-12-16"_qs));
    QCOMPARE(UserSettings(path).sharedValue(lastShown), u"2026-12-16"_qs);
}

// QTEST_GUILESS_MAIN, with the child's entry in front of it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--copy") == 0)
        return runCopy(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    SharedSettingsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shared_settings.moc"
