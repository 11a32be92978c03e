// Saves of the errand file by separate processes: refusals that need permission bits (run as an
// ordinary user even when the tests run as root), copies of the program saving at once, a copy
// killed in the middle of its saves, what a save killed while writing leaves behind, another copy's
// save seen by this one's watcher, and a save while another program slowly rewrites the file in place.
// The test program is its own child process: started with "--saver" it saves instead of testing, with
// "--slow-writer" it rewrites the file.

#include "errand_file/atomic_file_save.h"
#include "errand_file/errand_file.h"
#include "errand_file/errand_store.h"
#include "errand_file/internal/cp932_codec.h"
#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "file_attributes.h"
#include "foundation/app_error.h"
#include "ini_listing.h"
#include "sync/errand_file_watcher.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString youzi = QStringLiteral("Youzi");
constexpr uid_t nobody = 65534;

QString dayKey(int day)
{
    return QDate(2000, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd"));
}

QString errandOf(int day)
{
    return QStringLiteral("用事 %1").arg(day);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Child: --saver [--as-nobody [--in-group GID]] [--file-size-limit BYTES [--killed-at-the-limit]] PATH
//        FIRST_DAY COUNT
// Saves the days one after the other and reports "saved N" after each save has returned, or
// "refused: MESSAGE" and exit code 3. SIGXFSZ is ignored, as the test program ignores it; with
// --killed-at-the-limit, a write past the limit ends the child in the middle of its save.
int runSaver(QStringList arguments)
{
    if (arguments.first() == u"--as-nobody") {
        arguments.removeFirst();
        std::vector<gid_t> groups;
        if (arguments.first() == u"--in-group") {
            groups.push_back(gid_t(arguments.at(1).toUInt()));
            arguments.remove(0, 2);
        }
        // Permission bits do not stop the superuser; an ordinary user they do.
        if (::geteuid() == 0 &&
            (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            return 2;
    }
    if (arguments.first() == u"--file-size-limit") {
        // A file that cannot grow past the limit behaves like a full disk.
        const rlimit limit{arguments.at(1).toULongLong(), arguments.at(1).toULongLong()};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        arguments.remove(0, 2);
        if (arguments.first() == u"--killed-at-the-limit") {
            std::signal(SIGXFSZ, SIG_DFL);
            arguments.removeFirst();
        }
    }
    const QByteArray path = QFile::encodeName(arguments.at(0));
    const int firstDay = arguments.at(1).toInt();
    const int count = arguments.at(2).toInt();
    for (int day = firstDay; day < firstDay + count; ++day) {
        try {
            ErrandFile(path).write(dayKey(day), youzi, errandOf(day));
        } catch (const AppError &error) {
            std::printf("refused: %s\n", error.what());
            return 3;
        }
        std::printf("saved %d\n", day);
        std::fflush(stdout);
    }
    return 0;
}

// Child: --slow-writer PATH SOURCE PARTS PAUSE_MS
// Another program's rewrite of the file in place: writes the bytes of SOURCE over those of PATH
// without truncating it, in PARTS parts with a pause after each, and reports "writing" after the
// first part.
int runSlowWriter(const QStringList &arguments)
{
    QFile file(arguments.at(0));
    const QByteArray bytes = fileBytes(arguments.at(1));
    const int parts = arguments.at(2).toInt();
    const int pause = arguments.at(3).toInt();
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return 2;
    const qsizetype partSize = (bytes.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < bytes.size(); at += partSize) {
        const qsizetype size = std::min(partSize, bytes.size() - at);
        if (::pwrite(file.handle(), bytes.constData() + at, size_t(size), off_t(at)) != ssize_t(size))
            return 2;
        if (at == 0) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
        ::usleep(useconds_t(pause * 1000));
    }
    return 0;
}

void startSaver(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QStringLiteral("--saver")} + arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
}

} // namespace

class TestErrandFileProcesses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedSave_data();
    void refusedSave();
    void twoProcessesSavingAtOnceKeepAllDays();
    void busySaversNeverLockOutAnother();
    void saveBesideASlowInPlaceWriteIsNeverTorn();
    void killedSaverLeavesEverySavedDay();
    void groupKeptByAMemberOfIt();
    void temporaryFileOfAKilledSaveHasTheFilesAttributes_data();
    void temporaryFileOfAKilledSaveHasTheFilesAttributes();
    void anotherProcesssSaveIsSeen_data();
    void anotherProcesssSaveIsSeen();
    void rewriteInPlaceIsReadInItsNewEncoding_data();
    void rewriteInPlaceIsReadInItsNewEncoding();
};

// The children inherit it: a write past their file-size limit fails instead of ending them.
void TestErrandFileProcesses::initTestCase()
{
    ignoreFileSizeLimitSignal();
}

void TestErrandFileProcesses::refusedSave_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only file in a writable folder")
        << 0777 << 0444 << qint64(0) << QStringLiteral("ファイルが読み取り専用です");
    QTest::newRow("read-only folder") << 0555 << 0666 << qint64(0)
                                      << QStringLiteral("フォルダーに書き込む権限がありません");
    QTest::newRow("unreadable file") << 0777 << 0222 << qint64(0) << QStringLiteral("ファイルを読み取れません");
    QTest::newRow("folder one may write but not read")
        << 0333 << 0666 << qint64(0) << QStringLiteral("フォルダーを読み取る権限がありません");
    QTest::newRow("full disk") << 0777 << 0666 << qint64(8192) << QStringLiteral("ディスクがいっぱいです");
}

void TestErrandFileProcesses::refusedSave()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("errands"));
    const QString path = folder + QStringLiteral("/hibinowa.INI");
    QVERIFY(QDir().mkdir(folder));
    QByteArray before;
    for (int day = 0; day < 400; ++day)
        before += (QStringLiteral("[%1]\r\nYouzi=%2\r\n").arg(dayKey(day), errandOf(day))).toUtf8();
    QVERIFY(before.size() > fileSizeLimit);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    const QStringList entriesBefore = entries(folder);

    QStringList arguments{QStringLiteral("--as-nobody")};
    if (fileSizeLimit > 0)
        arguments << QStringLiteral("--file-size-limit") << QString::number(fileSizeLimit);
    arguments << path << QStringLiteral("9000") << QStringLiteral("1");
    QProcess saver;
    startSaver(saver, arguments);
    QVERIFY(saver.waitForFinished(60'000));
    QCOMPARE(QString::fromUtf8(saver.readAllStandardOutput()),
             QStringLiteral("refused: %1 に書き込めません.\n%2\n").arg(path, reason));
    QCOMPARE(saver.exitCode(), 3);

    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QCOMPARE(entries(folder), entriesBefore);
    QCOMPARE(fileBytes(path), before);
}

void TestErrandFileProcesses::twoProcessesSavingAtOnceKeepAllDays()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    QProcess first;
    QProcess second;
    startSaver(first, {path, QStringLiteral("0"), QStringLiteral("200")});
    startSaver(second, {path, QStringLiteral("200"), QStringLiteral("200")});
    QVERIFY(first.waitForFinished(120'000));
    QVERIFY(second.waitForFinished(120'000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    const QByteArray bytes = fileBytes(path);
    const IniDocument document(bytes);
    QCOMPARE(IniListing(bytes).sectionNames().size(), 400);
    for (int day = 0; day < 400; ++day)
        QCOMPARE(document.value(dayKey(day), youzi), std::optional<QString>(errandOf(day)));
}

// Three copies of the program that save day after day, each taking the folder's lock again right
// after letting go of it: each save waits its turn and none is refused, however busy the others are.
void TestErrandFileProcesses::busySaversNeverLockOutAnother()
{
    constexpr int savers = 3;
    constexpr int daysEach = 300;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int saver = 0; saver < savers; ++saver) {
        processes.push_back(std::make_unique<QProcess>());
        startSaver(*processes.back(), {path, QString::number(saver * daysEach), QString::number(daysEach)});
    }
    QByteArrayList refusals;
    for (const std::unique_ptr<QProcess> &process : processes) {
        QVERIFY(process->waitForFinished(120'000));
        const QByteArray output = process->readAllStandardOutput();
        if (process->exitCode() != 0)
            refusals.append(output.mid(output.lastIndexOf("saved ")));
    }
    QVERIFY2(refusals.isEmpty(), refusals.join('\n').constData());

    const QByteArray bytes = fileBytes(path);
    const IniDocument document(bytes);
    QCOMPARE(IniListing(bytes).sectionNames().size(), savers * daysEach);
    for (int day = 0; day < savers * daysEach; ++day)
        QCOMPARE(document.value(dayKey(day), youzi), std::optional<QString>(errandOf(day)));
}

// Another program writes a new version of the file over the old one in place, slowly: its first
// part is there and the rest to come when this copy saves a day. The kernel stamps the file's times
// when each write begins, so the half-written file looks finished and reads the same twice. Whatever
// the save does, the file ends as the other program's version with the saved day, or, refused, as
// that version alone: never a mix of the old and the new version.
void TestErrandFileProcesses::saveBesideASlowInPlaceWriteIsNeverTorn()
{
    constexpr int trials = 4;
    const auto version = [](const QString &errand) {
        QByteArray bytes;
        for (int day = 0; day < 400; ++day)
            bytes += QStringLiteral("[%1]\r\nYouzi=%2 %3\r\n").arg(dayKey(day), errandOf(day), errand).toUtf8();
        return bytes;
    };
    // The same size: "歯医者" and "眼科医" take the same bytes.
    const QByteArray before = version(QStringLiteral("歯医者"));
    const QByteArray rewritten = version(QStringLiteral("眼科医"));
    const QByteArray savedDay = (QStringLiteral("[%1]\r\nYouzi=%2\r\n").arg(dayKey(9000), errandOf(9000))).toUtf8();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QString source = folder.filePath(QStringLiteral("rewritten"));
    saveBytes(source, rewritten);
    for (int trial = 0; trial < trials; ++trial) {
        saveBytes(path, before);
        QProcess writer;
        writer.setProgram(QCoreApplication::applicationFilePath());
        writer.setArguments({QStringLiteral("--slow-writer"), path, source, QStringLiteral("10"), QStringLiteral("8")});
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start();
        QVERIFY(writer.waitForReadyRead(30'000));
        QCOMPARE(writer.readLine(), QByteArray("writing\n"));
        bool refused = false;
        try {
            ErrandFile(QFile::encodeName(path)).write(dayKey(9000), youzi, errandOf(9000));
        } catch (const AppError &) {
            refused = true;
        }
        QVERIFY(writer.waitForFinished(30'000));
        QCOMPARE(writer.exitCode(), 0);
        const QByteArray after = fileBytes(path);
        QVERIFY2(after == rewritten + savedDay || (refused && after == rewritten),
                 qPrintable(QStringLiteral("trial %1: %2, %3 bytes")
                                .arg(trial)
                                .arg(refused ? u"refused" : u"saved")
                                .arg(after.size())));
    }
}

void TestErrandFileProcesses::killedSaverLeavesEverySavedDay()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    QProcess saver;
    startSaver(saver, {path, QStringLiteral("0"), QStringLiteral("100000")});
    QVERIFY(saver.waitForStarted());
    int lastSaved = -1;
    while (lastSaved < 150) {
        QVERIFY(saver.canReadLine() || saver.waitForReadyRead(60'000));
        while (saver.canReadLine()) {
            const QByteArray line = saver.readLine().trimmed();
            QVERIFY2(line.startsWith("saved "), line.constData());
            lastSaved = line.mid(6).toInt();
        }
    }
    ::kill(pid_t(saver.processId()), SIGKILL);
    QVERIFY(saver.waitForFinished(60'000));
    QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

    // Whatever the save in progress had done, the file is one that some save completed: every line
    // ended, and each saved day's section holds its one key.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.endsWith("\r\n"));
    const IniDocument document(bytes);
    const IniListing listing(bytes);
    for (int day = 0; day <= lastSaved; ++day) {
        QCOMPARE(document.value(dayKey(day), youzi), std::optional<QString>(errandOf(day)));
        QCOMPARE(listing.keyNames(dayKey(day)), QStringList{youzi});
    }
    // The lock dies with the killed process, and the next save removes the temporary file it may
    // have left.
    ErrandFile(QFile::encodeName(path)).write(dayKey(0), youzi, QStringLiteral("次の保存"));
    QCOMPARE(ErrandFile(QFile::encodeName(path)).read(dayKey(0), youzi), QStringLiteral("次の保存"));
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("hibinowa.INI")});
}

// Anybody but the superuser saves the file as their own; one who belongs to the file's group keeps it
// in that group, so that its group permissions go to the people they went to.
void TestErrandFileProcesses::groupKeptByAMemberOfIt()
{
    if (::geteuid() != 0)
        QSKIP("saving as another user in a group of the test's choice takes the superuser");
    constexpr gid_t users = 100; // Debian's "users"
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("errands"));
    const QString path = folder + QStringLiteral("/hibinowa.INI");
    QVERIFY(QDir().mkdir(folder));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[20000101]\r\nYouzi=x\r\n") > 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    for (const QString &entry : {folder, path}) {
        QCOMPARE(::chown(QFile::encodeName(entry).constData(), 0, users), 0);
        QCOMPARE(::chmod(QFile::encodeName(entry).constData(), entry == folder ? 0770 : 0660), 0);
    }

    QProcess saver;
    startSaver(saver, {QStringLiteral("--as-nobody"), QStringLiteral("--in-group"), QString::number(users), path,
                       QStringLiteral("9000"), QStringLiteral("1")});
    QVERIFY(saver.waitForFinished(60'000));
    QCOMPARE(saver.exitCode(), 0);
    QCOMPARE(fileAttributes(QFile::encodeName(path)),
             "mode 660, owner " + QByteArray::number(nobody) + ':' + QByteArray::number(users));
}

// A save killed while it writes its temporary file leaves it behind (the next save removes it). By
// then it must already be as private as the errand file: the same mode, owner, ACL and attributes.
void TestErrandFileProcesses::temporaryFileOfAKilledSaveHasTheFilesAttributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("acl");
    QTest::addColumn<QByteArray>("userAttribute");
    QTest::newRow("readable by its owner only") << 0600 << -1 << QString() << QByteArray();
    QTest::newRow("another owner's") << 0600 << int(nobody) << QString() << QByteArray();
    QTest::newRow("an ACL that lets one more user read") << 0640 << -1 << QStringLiteral("u:nobody:r") << QByteArray();
    QTest::newRow("a user attribute") << 0600 << -1 << QString() << QByteArray("user.origin=windows");
}

void TestErrandFileProcesses::temporaryFileOfAKilledSaveHasTheFilesAttributes()
{
    QFETCH(int, mode);
    QFETCH(int, owner);
    QFETCH(QString, acl);
    QFETCH(QByteArray, userAttribute);
    if (owner >= 0 && ::geteuid() != 0)
        QSKIP("giving a file to another user takes the superuser");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    QByteArray before;
    for (int day = 0; day < 400; ++day)
        before += (QStringLiteral("[%1]\r\nYouzi=%2\r\n").arg(dayKey(day), errandOf(day))).toUtf8();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    const QString unsupported = setFileAttributes(QFile::encodeName(path), mode, owner, acl, userAttribute);
    if (!unsupported.isEmpty())
        QSKIP(qPrintable(unsupported));
    const QByteArray attributes = fileAttributes(QFile::encodeName(path));

    QProcess saver;
    const qint64 limit = before.size() / 2;
    startSaver(saver, {QStringLiteral("--file-size-limit"), QString::number(limit),
                       QStringLiteral("--killed-at-the-limit"), path, QStringLiteral("9000"), QStringLiteral("1")});
    QVERIFY(saver.waitForFinished(60'000));
    QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

    QStringList names = entries(folder.path());
    names.removeOne(QStringLiteral("hibinowa.INI"));
    QCOMPARE(names.size(), 1);
    const QString leftover = folder.filePath(names.first());
    QCOMPARE(QFileInfo(leftover).size(), limit);
    QCOMPARE(fileAttributes(QFile::encodeName(leftover)), attributes);
    QCOMPARE(fileBytes(path), before);
}

void TestErrandFileProcesses::anotherProcesssSaveIsSeen_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("over an existing file") << QByteArray("; 予定\r\n[20000102]\r\nYouzi=x\r\n");
    QTest::newRow("a file that does not exist yet") << QByteArray();
}

void TestErrandFileProcesses::anotherProcesssSaveIsSeen()
{
    QFETCH(QByteArray, before);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    if (!before.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    // This process's copy of the program, wired as main() wires it.
    ErrandStore errands(path);
    ErrandFileWatcher watcher(path);
    errands.addAfterSave([&watcher] { watcher.noteOwnSave(); });
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);
    QSignalSpy folderChanged(&watcher, &ErrandFileWatcher::folderChanged);

    QProcess saver;
    startSaver(saver, {path, QStringLiteral("9000"), QStringLiteral("1")});
    QVERIFY(saver.waitForFinished(30'000));
    QCOMPARE(saver.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
    QCOMPARE(errands.errandOf(dayKey(9000)), errandOf(9000));

    // This copy's own save after it is no news.
    folderChanged.clear();
    errands.save(dayKey(9001), errandOf(9001));
    QTRY_VERIFY_WITH_TIMEOUT(!folderChanged.isEmpty(), 5000);
    QCOMPARE(changed.size(), 1);
}

// Another program rewrites the file in place, in another encoding, an instant after this copy read
// it, and keeps its modification time (as a program that copies times does, or a file system that
// stamps whole seconds would within one): the encoding this copy knew is not taken for the new bytes,
// whose version differs in its change time alone where the size is the same.
void TestErrandFileProcesses::rewriteInPlaceIsReadInItsNewEncoding_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("errand");
    const QByteArray section = "[20260617]\r\nYouzi=";
    // "歯医者" in CP932 and "眼科" in UTF-8 take six bytes each.
    const QByteArray cp932 = section + *Cp932Codec().encode(u"歯医者") + "\r\n";
    const QByteArray utf8 = section + QStringLiteral("眼科").toUtf8() + "\r\n";
    QTest::newRow("CP932, then UTF-8 of the same size") << cp932 << utf8 << QStringLiteral("眼科");
    QTest::newRow("UTF-8, then CP932 of the same size") << utf8 << cp932 << QStringLiteral("歯医者");
    QTest::newRow("CP932, then longer UTF-8") << cp932 << section + QStringLiteral("歯医者").toUtf8() + "\r\n"
                                              << QStringLiteral("歯医者");
}

void TestErrandFileProcesses::rewriteInPlaceIsReadInItsNewEncoding()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, errand);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray native = QFile::encodeName(path);
    const QString source = folder.filePath(QStringLiteral("rewritten"));
    saveBytes(source, after);
    saveBytes(path, before);
    markWrittenLongAgo(path); // so that the version read speaks for its bytes, and is remembered
    struct stat read;
    QCOMPARE(::stat(native.constData(), &read), 0);
    ReadBuffer buffer;
    ErrandFile(native, buffer).read(QStringLiteral("20260617"), youzi);
    QVERIFY(buffer.knownEncoding().of(FileVersion::of(read)));

    QProcess writer;
    writer.setProgram(QCoreApplication::applicationFilePath());
    writer.setArguments({QStringLiteral("--slow-writer"), path, source, QStringLiteral("1"), QStringLiteral("0")});
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start();
    QVERIFY(writer.waitForFinished(30'000));
    QCOMPARE(writer.exitCode(), 0);
    const timespec times[2] = {{0, UTIME_OMIT}, read.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    struct stat rewritten;
    QCOMPARE(::stat(native.constData(), &rewritten), 0);
    QCOMPARE(rewritten.st_ino, read.st_ino);
    // A process whose clock is shifted (libfaketime) sees the times it sets shifted once more.
    if (rewritten.st_mtim.tv_sec != read.st_mtim.tv_sec || rewritten.st_mtim.tv_nsec != read.st_mtim.tv_nsec)
        QSKIP("the modification time could not be put back as it was read (a shifted clock?)");
    QCOMPARE(rewritten.st_size == read.st_size, after.size() == before.size());

    QCOMPARE(ErrandFile(native, buffer).read(QStringLiteral("20260617"), youzi), errand);
}

// QTEST_GUILESS_MAIN, with the child's entry in front of it.
int main(int argc, char **argv)
{
    if (argc > 1 && (qstrcmp(argv[1], "--saver") == 0 || qstrcmp(argv[1], "--slow-writer") == 0)) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return qstrcmp(argv[1], "--saver") == 0 ? runSaver(arguments) : runSlowWriter(arguments);
    }
    QCoreApplication app(argc, argv);
    TestErrandFileProcesses test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errand_file_processes.moc"
