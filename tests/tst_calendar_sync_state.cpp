#include "foundation/app_error.h"
#include "sync/calendar_sync_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

// What the program knows of its last sync: kept per errand file and calendar, for the user alone,
// recorded one confirmed operation at a time so that a killed sync leaves a whole state behind.
namespace {

const QString errandFile = u"/home/someone/.local/share/hibinowa/Hibinowa.INI"_qs;
const QUrl calendarUrl(u"https://dav.example.org/calendars/someone/personal/"_qs);

SyncedDay dayNumber(int n)
{
    return {u"/calendars/someone/personal/%1.ics"_qs.arg(n), u"\"etag-%1\""_qs.arg(n), errandHash(u"用事%1"_qs.arg(n)),
            errandHash(u"10:00 用事%1"_qs.arg(n)), n % 2 == 0};
}

QString sectionNumber(int n)
{
    return QDate(2026, 1, 1).addDays(n).toString(u"yyyyMMdd"_qs);
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Child: --recorder FOLDER. Records day after day, each with the sync token of its number, and
// prints each number once it is recorded, until it is killed.
int runRecorder(const QString &folder)
{
    CalendarSyncState state(folder, errandFile, calendarUrl);
    for (int n = 0;; ++n) {
        state.recordFetched({{sectionNumber(n), dayNumber(n)}}, u"token-%1"_qs.arg(n));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

class CalendarSyncStateTest : public QObject {
    Q_OBJECT
private slots:
    void aDatabaseForEachPair_data();
    void aDatabaseForEachPair();
    void recordsAreKept();
    void theFolderAndFileAreTheUsersAlone();
    void aFolderThatIsAFileIsAnError();
    void forgettingDeletesTheDatabase();
    void eachStateHasItsOwnConnection();
    void killedWhileRecordingLeavesAWholeState_data();
    void killedWhileRecordingLeavesAWholeState();
};

void CalendarSyncStateTest::aDatabaseForEachPair_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("the usual pair") << errandFile << calendarUrl;
    QTest::newRow("another file") << u"/home/someone/Documents/Hibinowa.INI"_qs << calendarUrl;
    QTest::newRow("another calendar") << errandFile << QUrl(u"https://dav.example.org/calendars/someone/work/"_qs);
    QTest::newRow("a path that climbs out") << u"../../../etc/passwd"_qs << QUrl(u"https://x/../../.."_qs);
    QTest::newRow("the same text split otherwise") << u"/home/someone/.local/share/hibinowa/Hibinowa.INIh"_qs
                                                   << QUrl(u"ttps://dav.example.org/calendars/someone/personal/"_qs);
}

// The name is a hash of both: no text from outside makes a path, and no two pairs share a database.
void CalendarSyncStateTest::aDatabaseForEachPair()
{
    QFETCH(QString, file);
    QFETCH(QUrl, url);
    const QString folder = u"/state/hibinowa"_qs;
    const QString path = CalendarSyncState::databasePath(folder, file, url);
    QCOMPARE(QFileInfo(path).path(), folder);
    QVERIFY2(QRegularExpression(u"^[0-9a-f]{64}\\.sqlite$"_qs).match(QFileInfo(path).fileName()).hasMatch(),
             qPrintable(path));
    QCOMPARE(CalendarSyncState::databasePath(folder, file, url), path);
    const QString usual = CalendarSyncState::databasePath(folder, errandFile, calendarUrl);
    QCOMPARE(path == usual, file == errandFile && url == calendarUrl);
}

void CalendarSyncStateTest::recordsAreKept()
{
    QTemporaryDir folder;
    {
        CalendarSyncState state(folder.path(), errandFile, calendarUrl);
        QCOMPARE(state.days(), (QMap<QString, SyncedDay>()));
        QCOMPARE(state.syncToken(), QString());
        state.recordDay(sectionNumber(1), dayNumber(1));
        state.recordDay(sectionNumber(2), dayNumber(2));
        state.recordDay(sectionNumber(1), dayNumber(11)); // the same day again: the later agreement
        state.recordDay(sectionNumber(3), dayNumber(3));
        state.recordDayGone(sectionNumber(2));
        state.recordDayGone(sectionNumber(4)); // never recorded: nothing to forget
        state.recordFetched({{sectionNumber(5), dayNumber(5)}, {sectionNumber(3), std::nullopt}}, u"token-a"_qs);
    }
    CalendarSyncState state(folder.path(), errandFile, calendarUrl);
    const QMap<QString, SyncedDay> expected = {{sectionNumber(1), dayNumber(11)}, {sectionNumber(5), dayNumber(5)}};
    QCOMPARE(state.days(), expected);
    QCOMPARE(state.syncToken(), u"token-a"_qs);
    state.recordSyncToken(u"token-b"_qs);
    QCOMPARE(state.syncToken(), u"token-b"_qs);
    QCOMPARE(state.days(), expected);
    // A token dropped until the next full read, and a day whose event came without an ETag.
    state.recordSyncToken(QString());
    QCOMPARE(state.syncToken(), QString());
    SyncedDay withoutEtag = dayNumber(6);
    withoutEtag.etag = QString();
    state.recordDay(sectionNumber(6), withoutEtag);
    QCOMPARE(state.days().value(sectionNumber(6)), withoutEtag);
    state.recordDayGone(sectionNumber(6));

    // Another calendar of the same file knows nothing of it.
    const CalendarSyncState other(folder.path(), errandFile, QUrl(u"https://dav.example.org/other/"_qs));
    QCOMPARE(other.days(), (QMap<QString, SyncedDay>()));
    QCOMPARE(other.syncToken(), QString());
}

void CalendarSyncStateTest::theFolderAndFileAreTheUsersAlone()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"state/hibinowa"_qs);
    // With nothing masked, the modes are the program's own choice.
    const mode_t previousMask = ::umask(0);
    {
        CalendarSyncState state(folder, errandFile, calendarUrl);
        state.recordDay(sectionNumber(1), dayNumber(1));
        QCOMPARE(modeOf(root.filePath(u"state"_qs)), mode_t(0700));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(state.path()), mode_t(0600));
    }
    ::umask(previousMask);
}

void CalendarSyncStateTest::aFolderThatIsAFileIsAnError()
{
    QTemporaryDir root;
    const QString notAFolder = root.filePath(u"hibinowa"_qs);
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        CalendarSyncState state(notAFolder, errandFile, calendarUrl);
        QFAIL("no error");
    } catch (const AppError &error) {
        QVERIFY2(error.message().startsWith(u"同期の記録 "_qs + notAFolder + u"/"_qs), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u" を開けません\n"_qs), qPrintable(error.message()));
    }
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void CalendarSyncStateTest::forgettingDeletesTheDatabase()
{
    QTemporaryDir folder;
    QVERIFY(!CalendarSyncState::forget(folder.path(), errandFile, calendarUrl));
    QString path;
    {
        CalendarSyncState state(folder.path(), errandFile, calendarUrl);
        state.recordFetched({{sectionNumber(1), dayNumber(1)}}, u"token-a"_qs);
        path = state.path();
    }
    const CalendarSyncState kept(folder.path(), errandFile, QUrl(u"https://dav.example.org/other/"_qs));
    QVERIFY(CalendarSyncState::forget(folder.path(), errandFile, calendarUrl));
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(kept.path()));

    const CalendarSyncState again(folder.path(), errandFile, calendarUrl);
    QCOMPARE(again.days(), (QMap<QString, SyncedDay>()));
    QCOMPARE(again.syncToken(), QString());
}

void CalendarSyncStateTest::eachStateHasItsOwnConnection()
{
    QTemporaryDir folder;
    {
        CalendarSyncState first(folder.path(), errandFile, calendarUrl);
        CalendarSyncState second(folder.path(), errandFile, calendarUrl);
        QCOMPARE(QSqlDatabase::connectionNames().size(), 2);
        first.recordDay(sectionNumber(1), dayNumber(1));
        QCOMPARE(second.days().value(sectionNumber(1)), dayNumber(1));
    }
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void CalendarSyncStateTest::killedWhileRecordingLeavesAWholeState_data()
{
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("write");
    for (const int confirmed : {1, 5, 40})
        for (const int write : {1, 2, 3})
            QTest::addRow("killed after %d, in the write %d on", confirmed, write) << confirmed << write;
}

// The child is killed while it goes on recording, in the middle of a write: the state read afterwards holds every day
// it said it recorded, at most one more, and the token of the last day it holds — never a day without its token or a
// token without its day.
void CalendarSyncStateTest::killedWhileRecordingLeavesAWholeState()
{
    QFETCH(int, confirmed);
    QFETCH(int, write);
    QTemporaryDir folder;
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QCoreApplication::applicationFilePath(), {u"--recorder"_qs, folder.path()});
    QVERIFY(recorder.waitForStarted());
    int lines = 0;
    while (lines < confirmed) {
        if (!recorder.canReadLine())
            QVERIFY2(recorder.waitForReadyRead(30'000), "the recorder stopped");
        while (recorder.canReadLine() && lines < confirmed) {
            QCOMPARE(recorder.readLine().trimmed().toInt(), lines);
            ++lines;
        }
    }
    // Then in the middle of its `write`th write from there on: while the journal of that write is
    // there. No wait but the child's.
    const QString journal = CalendarSyncState::databasePath(folder.path(), errandFile, calendarUrl) + u"-journal"_qs;
    const QDeadlineTimer deadline(30'000);
    bool journalThere = false;
    for (int seen = 0; seen < write && recorder.state() == QProcess::Running && !deadline.hasExpired();) {
        const bool there = QFile::exists(journal);
        if (there && !journalThere)
            ++seen;
        journalThere = there;
    }
    ::kill(pid_t(recorder.processId()), SIGKILL);
    QVERIFY(recorder.waitForFinished());
    QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);
    lines += recorder.readAllStandardOutput().count('\n');

    const CalendarSyncState state(folder.path(), errandFile, calendarUrl);
    const QMap<QString, SyncedDay> days = state.days();
    QVERIFY2(days.size() >= lines && days.size() <= lines + 1, qPrintable(u"%1 days"_qs.arg(days.size())));
    for (int n = 0; n < days.size(); ++n)
        QCOMPARE(days.value(sectionNumber(n)), dayNumber(n));
    QCOMPARE(state.syncToken(), u"token-%1"_qs.arg(days.size() - 1));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--recorder") == 0)
        return runRecorder(QString::fromLocal8Bit(argv[2]));
    CalendarSyncStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calendar_sync_state.moc"
