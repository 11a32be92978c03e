// A synced folder's conflict copies of the errand file, found, merged day by day in one save and put
// aside beside it: the bytes of the file after each choice (golden files in tests/data/conflict_copies/,
// in UTF-8, CP932 and UTF-16), the names that are and are not copies, and merges cut short by a killed
// process. The test program is its own child process: started with "--merger" it merges instead.

#include "errand_file/atomic_file_save.h"
#include "errand_file/errand_store.h"
#include "errand_file/internal/folder_lock.h"
#include "foundation/app_error.h"
#include "sync/conflict_copies.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <thread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QDateTime mergedAt(QDate(2026, 12, 15), QTime(13, 4, 5));

QByteArray fixture(const QString &name)
{
    return testData(QStringLiteral("conflict_copies/") + name);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Which file is at `path`: a save puts a new one there.
ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A folder holding the errand file, and conflict copies put beside it.
struct SyncedFolder {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("hibinowa.INI"));
    ConflictCopies copies{QFile::encodeName(file)};

    QString put(const QString &name, const QByteArray &bytes) const
    {
        saveBytes(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
};

const QString syncthingCopy = QStringLiteral("hibinowa.sync-conflict-20261215-101112-ABCDEFG.INI");
const QString nextcloudCopy = QStringLiteral("hibinowa (conflicted copy 2026-12-15 101112).INI");
const QString dropboxCopy = QStringLiteral("hibinowa (host's conflicted copy 2026-12-15).INI");

// The n-th copy of the merger child's: its name, its one day and errand, and when it is merged.
QString numberedCopyName(int n)
{
    return QStringLiteral("hibinowa.sync-conflict-20261215-101112-%1.INI").arg(n, 7, 10, QLatin1Char('0'));
}
QString numberedDay(int n)
{
    return QDate(2030, 1, 1).addDays(n).toString(QStringLiteral("yyyyMMdd"));
}
QString numberedErrand(int n)
{
    return QStringLiteral("用事 %1").arg(n);
}
QDateTime numberedMergeTime(int n)
{
    return QDateTime(QDate(2026, 12, 15), QTime(13, 0)).addSecs(n);
}

// Child: --merger [--file-size-limit BYTES] [--put-copies] FOLDER FIRST COUNT
// For each n from FIRST: with --put-copies, puts a copy holding the one day 2030-01-01 + n beside
// FOLDER/hibinowa.INI; merges every copy there with ConflictCopies at 13:00 + n seconds on
// 2026-12-15, and reports "merged n". With a file-size limit, a write past it ends the child in the
// middle of the merge's save.
int runMerger(QStringList arguments)
{
    if (arguments.first() == u"--file-size-limit") {
        const rlimit limit{arguments.at(1).toULongLong(), arguments.at(1).toULongLong()};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        std::signal(SIGXFSZ, SIG_DFL);
        arguments.remove(0, 2);
    }
    const bool putCopies = arguments.first() == u"--put-copies";
    if (putCopies)
        arguments.removeFirst();
    const QString folder = arguments.at(0);
    const ConflictCopies copies(QFile::encodeName(folder + QStringLiteral("/hibinowa.INI")));
    const int first = arguments.at(1).toInt();
    for (int n = first; n < first + arguments.at(2).toInt(); ++n) {
        if (putCopies)
            saveBytes(folder + u'/' + numberedCopyName(n),
                      QStringLiteral("[%1]\r\nYouzi=%2\r\n").arg(numberedDay(n), numberedErrand(n)).toUtf8());
        for (const QByteArray &copy : copies.find())
            if (!copies.apply(copies.plan(copy), numberedMergeTime(n)))
                return 3;
        std::printf("merged %d\n", n);
        std::fflush(stdout);
    }
    return 0;
}

void startMerger(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QStringLiteral("--merger")} + arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
}

} // namespace

class TestConflictCopies : public QObject {
    Q_OBJECT

private slots:
    void mergedBytes_data();
    void mergedBytes();
    void namesThatAreNotCopiesAreLeftAlone_data();
    void namesThatAreNotCopiesAreLeftAlone();
    void copiesInNameOrder();
    void whatIsNoRegularFileIsLeftAlone_data();
    void whatIsNoRegularFileIsLeftAlone();
    void anotherExecutablesErrandFileIsNoCopy_data();
    void anotherExecutablesErrandFileIsNoCopy();
    void copyAddingNothingChangesNoByte();
    void manyDaysAdded();
    void keepingThisEverywhereLeavesTheFileAlone();
    void mergedCopyOfTheSameNameIsNotReplaced();
    void copyStaysWhenEveryMergedNameIsTaken();
    void copyOfTheLongestNameIsPutAside();
    void saveMadeWhileTheMergeWaitsIsKept();
    void fileRewrittenWhilePlanningIsNeverTakenForEmpty();
    void planOutdatedByASaveChangesNothing_data();
    void planOutdatedByASaveChangesNothing();
    void mergeKilledDuringItsSave_data();
    void mergeKilledDuringItsSave();
    void mergesKilledAtAnyMomentLoseNothing();
};

// Each name a sync tool gives, each encoding of the file, each choice for the one differing day; the
// copy in another encoding than the file in some rows, as when a Windows machine wrote it.
void TestConflictCopies::mergedBytes_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("copyEncoding");
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<ConflictChoice>("choice");
    QTest::addColumn<QString>("after");

    const QStringList encodings{QStringLiteral("utf8"), QStringLiteral("cp932"), QStringLiteral("utf16le")};
    const std::pair<const char *, QString> names[] = {
        {"Syncthing", syncthingCopy}, {"Nextcloud", nextcloudCopy}, {"Dropbox", dropboxCopy}};
    const std::pair<ConflictChoice, const char *> choices[] = {{ConflictChoice::KeepThis, "keep_this"},
                                                               {ConflictChoice::TakeCopy, "take_copy"},
                                                               {ConflictChoice::KeepBoth, "keep_both"}};
    for (qsizetype e = 0; e < encodings.size(); ++e)
        for (qsizetype n = 0; n < 3; ++n)
            for (const auto &[choice, choiceName] : choices) {
                const QString copyEncoding = encodings[(e + n) % encodings.size()];
                QTest::addRow("%s, %s copy of %s, %s", names[n].first, qPrintable(copyEncoding),
                              qPrintable(encodings[e]), choiceName)
                    << encodings[e] << copyEncoding << names[n].second << choice
                    << QStringLiteral("%1.%2.ini").arg(encodings[e], QLatin1String(choiceName));
            }
}

void TestConflictCopies::mergedBytes()
{
    QFETCH(QString, encoding);
    QFETCH(QString, copyEncoding);
    QFETCH(QString, copyName);
    QFETCH(ConflictChoice, choice);
    QFETCH(QString, after);
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(encoding + QStringLiteral(".ini")));
    const QByteArray copyBytes = fixture(copyEncoding + QStringLiteral(".copy.ini"));
    const QString copy = folder.put(copyName, copyBytes);
    folder.put(QStringLiteral("notes.txt"), "mine");

    QCOMPARE(folder.copies.find(), QList<QByteArray>{QFile::encodeName(copy)});
    ConflictCopies::Plan plan = folder.copies.plan(QFile::encodeName(copy));
    QCOMPARE(plan.copyName, copyName);
    QCOMPARE(plan.merge.added, (QMap<QString, QString>{{u"20261204"_qs, u"コピーだけ"_qs}}));
    QCOMPARE(plan.merge.conflicts.size(), 1);
    QCOMPARE(plan.merge.conflicts[0].here, u"こちらの歯医者"_qs);
    QCOMPARE(plan.merge.conflicts[0].copy, u"コピーの眼科"_qs);
    plan.merge.conflicts[0].choice = choice;

    const std::optional<QByteArray> merged = folder.copies.apply(plan, mergedAt);
    const QString mergedName = copyName + QStringLiteral(".merged-20261215-130405");
    QCOMPARE(merged, std::optional<QByteArray>(QFile::encodeName(folder.dir.filePath(mergedName))));
    QCOMPARE(fileBytes(folder.file), fixture(after));
    QCOMPARE(fileBytes(folder.dir.filePath(mergedName)), copyBytes);
    QCOMPARE(entries(folder.dir.path()),
             sorted({QStringLiteral("hibinowa.INI"), mergedName, QStringLiteral("notes.txt")}));
    // Put aside, the copy is no copy any more.
    QVERIFY(folder.copies.find().isEmpty());
}

void TestConflictCopies::namesThatAreNotCopiesAreLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("another program's copy") << u"other.sync-conflict-20261215-101112-ABCDEFG.INI"_qs;
    QTest::newRow("a merged copy") << syncthingCopy + u".merged-20261215-120000"_qs;
    QTest::newRow("lower-case extension") << u"hibinowa (conflicted copy 2026-12-15 101112).ini"_qs;
    QTest::newRow("a backup") << u"hibinowa-2026-12-15.INI"_qs;
    QTest::newRow("a sync tool's partial download") << u".syncthing.hibinowa.INI.tmp"_qs;
}

void TestConflictCopies::namesThatAreNotCopiesAreLeftAlone()
{
    QFETCH(QString, name);
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    folder.put(name, fixture(QStringLiteral("utf8.copy.ini")));
    const QStringList before = entries(folder.dir.path());

    QVERIFY(folder.copies.find().isEmpty());
    QCOMPARE(entries(folder.dir.path()), before);
    QCOMPARE(fileBytes(folder.file), fixture(QStringLiteral("utf8.ini")));
    QCOMPARE(fileBytes(folder.dir.filePath(name)), fixture(QStringLiteral("utf8.copy.ini")));
}

void TestConflictCopies::copiesInNameOrder()
{
    SyncedFolder folder;
    for (const QString &name : {dropboxCopy, syncthingCopy, nextcloudCopy})
        folder.put(name, fixture(QStringLiteral("utf8.copy.ini")));
    // A folder, though named as a copy, is no copy to read.
    QVERIFY(QDir(folder.dir.path()).mkdir(u"hibinowa.sync-conflict-20261216-101112-ABCDEFG.INI"_qs));
    QCOMPARE(folder.copies.find(), (QList<QByteArray>{QFile::encodeName(folder.dir.filePath(nextcloudCopy)),
                                                      QFile::encodeName(folder.dir.filePath(dropboxCopy)),
                                                      QFile::encodeName(folder.dir.filePath(syncthingCopy))}));
    QVERIFY(ConflictCopies(std::nullopt).find().isEmpty());
}

// What may stand under a copy's name and is no regular file.
enum class NoRegularFile { LinkOutOfTheFolder, LinkInTheFolder, Fifo };

void TestConflictCopies::whatIsNoRegularFileIsLeftAlone_data()
{
    QTest::addColumn<NoRegularFile>("what");
    QTest::newRow("a link to a private file elsewhere") << NoRegularFile::LinkOutOfTheFolder;
    QTest::newRow("a link to another file in the folder") << NoRegularFile::LinkInTheFolder;
    QTest::newRow("a FIFO") << NoRegularFile::Fifo;
}

// A sync tool may bring a symbolic link under a copy's name, leading to any file the user may read:
// it is neither read, nor merged, nor put aside.
void TestConflictCopies::whatIsNoRegularFileIsLeftAlone()
{
    QFETCH(NoRegularFile, what);
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QByteArray secretBytes = "[20261224]\r\nYouzi=秘密\r\n";
    const QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(u"secret.INI"_qs);
    saveBytes(secret, secretBytes);
    QVERIFY(QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString copy = folder.dir.filePath(syncthingCopy);
    switch (what) {
    case NoRegularFile::LinkOutOfTheFolder:
        QVERIFY(QFile::link(secret, copy));
        break;
    case NoRegularFile::LinkInTheFolder:
        QVERIFY(QFile::link(folder.put(u"notes.INI"_qs, secretBytes), copy));
        break;
    case NoRegularFile::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
        break;
    }
    const QStringList before = entries(folder.dir.path());

    QVERIFY(folder.copies.find().isEmpty());
    // Had it taken a found copy's place, it would read as holding nothing, and stay where it is.
    const ConflictCopies::Plan plan = folder.copies.plan(QFile::encodeName(copy));
    QVERIFY(plan.addsNothing());
    QCOMPARE(folder.copies.apply(plan, mergedAt), std::nullopt);
    QCOMPARE(entries(folder.dir.path()), before);
    QCOMPARE(fileBytes(folder.file), fixture(QStringLiteral("utf8.ini")));
    QCOMPARE(fileBytes(secret), secretBytes);
}

// What stands beside a file named as a copy.
enum class Beside { Executable, PlainFile, Folder, LinkToExecutable };

void TestConflictCopies::anotherExecutablesErrandFileIsNoCopy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Beside>("beside");
    QTest::addColumn<bool>("isCopy");

    const QString program = u"hibinowa (conflicted copy 2026-12-15 101112)"_qs;
    QTest::newRow("an executable of the copy's name") << program << Beside::Executable << false;
    QTest::newRow("an executable with an extension") << program + u".bin"_qs << Beside::Executable << false;
    QTest::newRow("a file that is not executable") << program << Beside::PlainFile << true;
    QTest::newRow("a folder") << program << Beside::Folder << true;
    QTest::newRow("a link to an executable") << program << Beside::LinkToExecutable << true;
    QTest::newRow("an executable of another name") << u"hibinowa (conflicted copy)"_qs << Beside::Executable << true;
}

// A copy of the program renamed as a sync tool names a conflict copy keeps its own errand file under
// a copy's name: that file is left alone.
void TestConflictCopies::anotherExecutablesErrandFileIsNoCopy()
{
    QFETCH(QString, name);
    QFETCH(Beside, beside);
    QFETCH(bool, isCopy);
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString copy = folder.put(nextcloudCopy, fixture(QStringLiteral("utf8.copy.ini")));
    const QString besidePath = folder.dir.filePath(name);
    const QTemporaryDir elsewhere;
    const QString executable = elsewhere.filePath(u"hibinowa"_qs);
    const QFileDevice::Permissions executableMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup;
    switch (beside) {
    case Beside::Executable:
        saveBytes(besidePath, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(besidePath, executableMode));
        break;
    case Beside::PlainFile:
        saveBytes(besidePath, "#!/bin/sh\n");
        break;
    case Beside::Folder:
        QVERIFY(QDir(folder.dir.path()).mkdir(name));
        break;
    case Beside::LinkToExecutable:
        saveBytes(executable, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(executable, executableMode));
        QVERIFY(QFile::link(executable, besidePath));
        break;
    }

    QCOMPARE(folder.copies.find(), isCopy ? QList<QByteArray>{QFile::encodeName(copy)} : QList<QByteArray>());
}

// Every day of the copy already in the file: the file keeps every byte, and the copy is put aside.
void TestConflictCopies::copyAddingNothingChangesNoByte()
{
    SyncedFolder folder;
    const QByteArray before = fixture(QStringLiteral("cp932.keep_this.ini"));
    folder.put(QStringLiteral("hibinowa.INI"), before);
    folder.put(nextcloudCopy, "[20261204]\r\nYouzi=コピーだけ\r\n[20261202]\r\nYouzi=\r\n");
    const ConflictCopies::Plan plan = folder.copies.plan(folder.copies.find().value(0));
    QVERIFY(plan.addsNothing());
    QVERIFY(folder.copies.apply(plan, mergedAt));
    QCOMPARE(fileBytes(folder.file), before);
    QCOMPARE(entries(folder.dir.path()),
             sorted({nextcloudCopy + u".merged-20261215-130405"_qs, QStringLiteral("hibinowa.INI")}));
}

// A month of days only in the copy: all of them added after the file's own bytes.
void TestConflictCopies::manyDaysAdded()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    QByteArray copy;
    for (int day = 1; day <= 28; ++day)
        copy +=
            QStringLiteral("[202602%1]\r\nYouzi=二月の%2日\r\n").arg(day, 2, 10, QLatin1Char('0')).arg(day).toUtf8();
    folder.put(syncthingCopy, copy);

    const ConflictCopies::Plan plan = folder.copies.plan(folder.copies.find().value(0));
    QCOMPARE(plan.merge.added.size(), 28);
    QVERIFY(folder.copies.apply(plan, mergedAt));
    const QList<DatedErrand> all = ErrandStore(folder.file).allErrands();
    QCOMPARE(all.size(), 3 + 28);
    QCOMPARE(all.last().errand, u"二月の28日"_qs);
    QVERIFY(fileBytes(folder.file).startsWith(fixture(QStringLiteral("utf8.ini"))));
}

// Nothing added and こちらを残す for every day: the file is not saved at all (the same file, not a
// rewritten one), and the copy is put aside.
void TestConflictCopies::keepingThisEverywhereLeavesTheFileAlone()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("cp932.ini")));
    folder.put(syncthingCopy, "[20261203]\r\nYouzi=\xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC\r\n");
    const ino_t inode = inodeOf(folder.file);
    QVERIFY(inode != 0);
    const ConflictCopies::Plan plan = folder.copies.plan(folder.copies.find().value(0));
    QCOMPARE(plan.merge.conflicts.size(), 1);
    QCOMPARE(plan.merge.conflicts[0].copy, u"コピー"_qs);
    QVERIFY(plan.merge.added.isEmpty());
    QVERIFY(folder.copies.apply(plan, mergedAt));
    QCOMPARE(inodeOf(folder.file), inode);
    QCOMPARE(fileBytes(folder.file), fixture(QStringLiteral("cp932.ini")));
    QCOMPARE(entries(folder.dir.path()),
             sorted({QStringLiteral("hibinowa.INI"), syncthingCopy + u".merged-20261215-130405"_qs}));
}

// The same copy's name merged twice within a second (a sync tool brought it again at once): both
// merged copies are kept.
void TestConflictCopies::mergedCopyOfTheSameNameIsNotReplaced()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString taken = syncthingCopy + u".merged-20261215-130405"_qs;
    folder.put(taken, "the first merge's copy");
    const QByteArray copyBytes = fixture(QStringLiteral("utf8.copy.ini"));
    folder.put(syncthingCopy, copyBytes);
    QCOMPARE(folder.copies.apply(folder.copies.plan(folder.copies.find().value(0)), mergedAt),
             std::optional<QByteArray>(QFile::encodeName(folder.dir.filePath(taken + u"-2"_qs))));
    QCOMPARE(fileBytes(folder.dir.filePath(taken)), QByteArray("the first merge's copy"));
    QCOMPARE(fileBytes(folder.dir.filePath(taken + u"-2"_qs)), copyBytes);
    QCOMPARE(fileBytes(folder.file), fixture(QStringLiteral("utf8.keep_this.ini")));
}

// A hundred merged copies of the same name and second: the copy is not put aside, and the user is told
// why.
void TestConflictCopies::copyStaysWhenEveryMergedNameIsTaken()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString taken = syncthingCopy + u".merged-20261215-130405"_qs;
    for (int attempt = 1; attempt <= 100; ++attempt)
        folder.put(attempt == 1 ? taken : taken + u'-' + QString::number(attempt), "an earlier merge's copy");
    const QString copy = folder.put(syncthingCopy, fixture(QStringLiteral("utf8.copy.ini")));
    const ConflictCopies::Plan plan = folder.copies.plan(QFile::encodeName(copy));
    try {
        folder.copies.apply(plan, mergedAt);
        QFAIL("the copy was put aside under a taken name");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), copy + u" の名前を変えられません.\nシステムが書き込みを拒みました"_qs);
    }
    QCOMPARE(fileBytes(copy), fixture(QStringLiteral("utf8.copy.ini")));
    QCOMPARE(entries(folder.dir.path()).size(), 102);
}

// A copy whose name, with ".merged-…" added, would pass the file name limit of 255 bytes is put aside
// under a shorter name, once and for all.
void TestConflictCopies::copyOfTheLongestNameIsPutAside()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString host = u"山"_qs.repeated(70);
    const QString copyName = u"hibinowa ("_qs + host + u"'s conflicted copy 2026-12-15).INI"_qs;
    QCOMPARE(copyName.toUtf8().size(), 254);
    const QByteArray copyBytes = fixture(QStringLiteral("utf8.copy.ini"));
    const QString copy = folder.put(copyName, copyBytes);

    const ConflictCopies::Plan plan = folder.copies.plan(folder.copies.find().value(0));
    QCOMPARE(plan.copyName, copyName);
    const QString mergedName = u"hibinowa ("_qs + host + u"'s conflicte.merged-20261215-130405"_qs;
    QCOMPARE(folder.copies.apply(plan, mergedAt),
             std::optional<QByteArray>(QFile::encodeName(folder.dir.filePath(mergedName))));
    QCOMPARE(fileBytes(folder.dir.filePath(mergedName)), copyBytes);
    QCOMPARE(fileBytes(folder.file), fixture(QStringLiteral("utf8.keep_this.ini")));
    QCOMPARE(entries(folder.dir.path()), sorted({QStringLiteral("hibinowa.INI"), mergedName}));
    QVERIFY(folder.copies.find().isEmpty());
}

void TestConflictCopies::planOutdatedByASaveChangesNothing_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("section");
    QTest::newRow("the file's differing day") << u"file"_qs << u"20261203"_qs;
    QTest::newRow("the file gets the added day") << u"file"_qs << u"20261204"_qs;
    QTest::newRow("the copy's differing day") << u"copy"_qs << u"20261203"_qs;
}

void TestConflictCopies::planOutdatedByASaveChangesNothing()
{
    QFETCH(QString, changed);
    QFETCH(QString, section);
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString copy = folder.put(dropboxCopy, fixture(QStringLiteral("utf8.copy.ini")));
    ConflictCopies::Plan plan = folder.copies.plan(QFile::encodeName(copy));
    plan.merge.conflicts[0].choice = ConflictChoice::TakeCopy;
    ErrandStore(changed == u"file" ? folder.file : copy).save(section, u"あとから書いた"_qs);
    const QByteArray fileBefore = fileBytes(folder.file);
    const QByteArray copyBefore = fileBytes(copy);

    QCOMPARE(folder.copies.apply(plan, mergedAt), std::nullopt);
    QCOMPARE(fileBytes(folder.file), fileBefore);
    QCOMPARE(fileBytes(copy), copyBefore);
    QCOMPARE(entries(folder.dir.path()), sorted({QStringLiteral("hibinowa.INI"), dropboxCopy}));
}

// Another copy of the program saves a day the merge is about to write while the merge waits for the
// save's lock: the merge finds the day changed under the lock and writes nothing, so that save stays.
void TestConflictCopies::saveMadeWhileTheMergeWaitsIsKept()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    const QString copy = folder.put(dropboxCopy, fixture(QStringLiteral("utf8.copy.ini")));
    ConflictCopies::Plan plan = folder.copies.plan(QFile::encodeName(copy));
    QVERIFY(!plan.merge.conflicts.isEmpty());
    plan.merge.conflicts[0].choice = ConflictChoice::TakeCopy;
    const QString section = plan.merge.conflicts[0].section;
    const QByteArray copyBefore = fileBytes(copy);

    // The other copy's save holds the lock; the merge's save waits behind it.
    std::optional<FolderLock> otherSave(std::in_place, QFile::encodeName(folder.dir.path()),
                                        std::chrono::milliseconds(0));
    std::optional<QByteArray> merged = QByteArray("not yet");
    QString refusal;
    std::thread merge([&] {
        try {
            merged = folder.copies.apply(plan, mergedAt);
        } catch (const AppError &error) {
            refusal = error.message();
        }
    });
    // However the test ends, the other save lets go and the merge ends before the test does.
    const auto joined = qScopeGuard([&] {
        otherSave.reset();
        if (merge.joinable())
            merge.join();
    });
    // The merge has planned again and opened the folder for its own lock: more descriptors on it than
    // the other save's one.
    const QString folderPath = QFileInfo(folder.dir.path()).canonicalFilePath();
    const auto descriptorsOnTheFolder = [&] {
        int count = 0;
        for (const QFileInfo &fd :
             QDir(u"/proc/self/fd"_qs).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            count += fd.symLinkTarget() == folderPath;
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(descriptorsOnTheFolder() >= 2, 2000);
    // The other copy's save: made elsewhere, renamed over the file as a save does, under its lock.
    QTemporaryDir elsewhere;
    const QString prepared = elsewhere.filePath(u"hibinowa.INI"_qs);
    QVERIFY(QFile::copy(folder.file, prepared));
    ErrandStore(prepared).save(section, u"ほかのコピーが保存した"_qs);
    const QByteArray otherCopysSave = fileBytes(prepared);
    QCOMPARE(std::rename(QFile::encodeName(prepared).constData(), QFile::encodeName(folder.file).constData()), 0);
    otherSave.reset();
    merge.join();

    QCOMPARE(refusal, QString());
    QCOMPARE(merged, std::nullopt);
    QCOMPARE(fileBytes(folder.file), otherCopysSave);
    QCOMPARE(fileBytes(copy), copyBefore);
}

// A file that cannot be read when the merge plans (one above the size limit here; one that another
// program keeps rewriting reads the same way) is not known: no plan is made, rather than one against an
// empty file that would count every day of the copy as added.
void TestConflictCopies::fileRewrittenWhilePlanningIsNeverTakenForEmpty()
{
    SyncedFolder folder;
    // Sparse, above what is ever read: a file that is there but cannot be read.
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    QVERIFY(QFile::resize(folder.file, (qint64(1) << 30) + 1));
    const QString copy = folder.put(dropboxCopy, fixture(QStringLiteral("utf8.copy.ini")));
    QVERIFY_THROWS_EXCEPTION(ConflictCopies::UnreadableNow, folder.copies.plan(QFile::encodeName(copy)));
}

// A merger killed while its save writes: the file is the old one and the copy is where it was, and
// the next merge does all of it. A limit past the merged file lets the merge finish.
void TestConflictCopies::mergeKilledDuringItsSave_data()
{
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<bool>("finishes");
    // The merged file: the file with the copy's 20261204 and a month of November added.
    const qint64 merged = fixture(QStringLiteral("utf8.keep_this.ini")).size() +
                          30 * QByteArray("[20261101]\r\nYouzi=十一月の用事\r\n").size();
    QTest::newRow("killed at its first bytes") << qint64(16) << false;
    QTest::newRow("killed halfway") << merged / 2 << false;
    QTest::newRow("killed at its last byte") << merged - 1 << false;
    QTest::newRow("not killed: the limit is the merged file's size") << merged << true;
}

void TestConflictCopies::mergeKilledDuringItsSave()
{
    QFETCH(qint64, fileSizeLimit);
    QFETCH(bool, finishes);
    SyncedFolder folder;
    const QByteArray before = fixture(QStringLiteral("utf8.ini"));
    folder.put(QStringLiteral("hibinowa.INI"), before);
    QByteArray copyBytes = fixture(QStringLiteral("utf8.copy.ini"));
    for (int day = 1; day <= 30; ++day)
        copyBytes += QStringLiteral("[202611%1]\r\nYouzi=十一月の用事\r\n").arg(day, 2, 10, QLatin1Char('0')).toUtf8();
    const QString copy = folder.put(syncthingCopy, copyBytes);

    QProcess merger;
    startMerger(merger, {QStringLiteral("--file-size-limit"), QString::number(fileSizeLimit), folder.dir.path(),
                         QStringLiteral("0"), QStringLiteral("1")});
    QVERIFY(merger.waitForFinished(60'000));
    QCOMPARE(merger.exitStatus(), finishes ? QProcess::NormalExit : QProcess::CrashExit);

    const QString mergedCopy = folder.dir.filePath(syncthingCopy + u".merged-20261215-130000"_qs);
    if (finishes) {
        QCOMPARE(ErrandStore(folder.file).allErrands().size(), 4 + 30);
        QCOMPARE(fileBytes(mergedCopy), copyBytes);
        QVERIFY(!QFile::exists(copy));
        return;
    }
    QCOMPARE(fileBytes(folder.file), before);
    QCOMPARE(fileBytes(copy), copyBytes);
    QVERIFY(!QFile::exists(mergedCopy));
    // Nothing the killed save left behind keeps the next merge from doing all of it.
    startMerger(merger, {folder.dir.path(), QStringLiteral("0"), QStringLiteral("1")});
    QVERIFY(merger.waitForFinished(60'000));
    QCOMPARE(merger.exitCode(), 0);
    QCOMPARE(ErrandStore(folder.file).allErrands().size(), 4 + 30);
    QCOMPARE(entries(folder.dir.path()),
             sorted({QStringLiteral("hibinowa.INI"), syncthingCopy + u".merged-20261215-130000"_qs}));
}

// Copy after copy merged until the merger is killed, at whatever step it then is: every copy it
// reported merged is in the file and put aside; the one it was working on is still there or put
// aside, never gone, and when put aside its day is in the file.
void TestConflictCopies::mergesKilledAtAnyMomentLoseNothing()
{
    SyncedFolder folder;
    folder.put(QStringLiteral("hibinowa.INI"), fixture(QStringLiteral("utf8.ini")));
    QProcess merger;
    startMerger(merger,
                {QStringLiteral("--put-copies"), folder.dir.path(), QStringLiteral("1"), QStringLiteral("100000")});
    QVERIFY(merger.waitForStarted());
    int lastMerged = -1;
    while (lastMerged < 60) {
        QVERIFY(merger.canReadLine() || merger.waitForReadyRead(60'000));
        while (merger.canReadLine()) {
            const QByteArray line = merger.readLine().trimmed();
            QVERIFY2(line.startsWith("merged "), line.constData());
            lastMerged = line.mid(7).toInt();
        }
    }
    ::kill(pid_t(merger.processId()), SIGKILL);
    QVERIFY(merger.waitForFinished(60'000));
    QCOMPARE(merger.exitStatus(), QProcess::CrashExit);

    const QStringList names = entries(folder.dir.path());
    const ErrandStore file(folder.file);
    for (int n = 1; n <= lastMerged + 1; ++n) {
        const QString copyName = numberedCopyName(n);
        const QString mergedName = mergedCopyName(copyName, numberedMergeTime(n));
        const bool inFile = file.errandOf(numberedDay(n)) == numberedErrand(n);
        if (n <= lastMerged) {
            QVERIFY2(names.contains(mergedName) && !names.contains(copyName) && inFile, qPrintable(copyName));
        } else if (names.contains(mergedName)) {
            QVERIFY2(inFile && !names.contains(copyName), qPrintable(copyName));
        }
    }
    // The file is whole: the days before it and every merged copy's.
    QCOMPARE(file.errandOf(u"20261203"_qs), u"こちらの歯医者"_qs);
    QVERIFY(fileBytes(folder.file).endsWith("\r\n"));
}

// QTEST_GUILESS_MAIN, with the child's entry in front of it.
int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--merger") == 0) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return runMerger(arguments);
    }
    QCoreApplication app(argc, argv);
    ignoreFileSizeLimitSignal();
    TestConflictCopies test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_conflict_copies.moc"
