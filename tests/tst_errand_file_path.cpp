// Where the errand file is: its name from the executable's, and the executable's path from the kernel
// as bytes, whatever the folder's name is. The test program is its own child: copied into a folder and
// started with "--print-errand-file-path", it prints what errandFilePath() gives.

#include "errand_file/errand_file_path.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Child: prints the path, or "(none)"; with "--remove-executable" after removing its own executable
// first, as an update installed while the program runs does.
int printErrandFilePath(bool removeExecutable)
{
    if (removeExecutable) {
        char path[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length <= 0 || ::unlink(path) != 0)
            return 2;
    }
    const std::optional<QByteArray> path = errandFilePath();
    const QByteArray shown = path ? *path : QByteArray("(none)");
    std::fwrite(shown.constData(), 1, size_t(shown.size()), stdout);
    return 0;
}

// Starts the program at `executable` (bytes: QProcess takes programs as text, which such a path is
// not) as the child and collects what it prints; false when it does not end well.
bool run(const QByteArray &executable, bool removeExecutable, QByteArray &printed)
{
    int output[2];
    if (::pipe(output) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        const char *arguments[] = {executable.constData(), "--print-errand-file-path",
                                   removeExecutable ? "--remove-executable" : nullptr, nullptr};
        ::execv(executable.constData(), const_cast<char *const *>(arguments));
        ::_exit(127);
    }
    ::close(output[1]);
    char piece[4096];
    ssize_t count;
    while ((count = ::read(output[0], piece, sizeof(piece))) > 0)
        printed.append(piece, count);
    ::close(output[0]);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestErrandFilePath : public QObject {
    Q_OBJECT

private slots:
    void errandFilePathFor_data();
    void errandFilePathFor();
    void besideTheExecutable_data();
    void besideTheExecutable();
};

void TestErrandFilePath::errandFilePathFor_data()
{
    QTest::addColumn<QByteArray>("executable");
    QTest::addColumn<QByteArray>("errandFile");
    QTest::newRow("no extension") << QByteArray("/opt/x/hibinowa") << QByteArray("/opt/x/hibinowa.INI");
    QTest::newRow("extension replaced") << QByteArray("cal.exe") << QByteArray("cal.INI");
    QTest::newRow("renamed executable") << QByteArray("/home/u/bin/mycal.bin") << QByteArray("/home/u/bin/mycal.INI");
    QTest::newRow("last dot only") << QByteArray("/opt/x/cal.tar.exe") << QByteArray("/opt/x/cal.tar.INI");
    QTest::newRow("dot in a folder name") << QByteArray("/opt/x.y/hibinowa") << QByteArray("/opt/x.y/hibinowa.INI");
    // 日本 in EUC-JP: no valid UTF-8, kept byte for byte.
    QTest::newRow("folder name not UTF-8")
        << QByteArray("/tmp/x/\xC6\xFC\xCB\xDC/hibinowa") << QByteArray("/tmp/x/\xC6\xFC\xCB\xDC/hibinowa.INI");
    QTest::newRow("file name not UTF-8") << QByteArray("/tmp/\x93\xFA\x96\x7B.exe")
                                         << QByteArray("/tmp/\x93\xFA\x96\x7B.INI");
}

void TestErrandFilePath::errandFilePathFor()
{
    QFETCH(QByteArray, executable);
    QFETCH(QByteArray, errandFile);
    QCOMPARE(::errandFilePathFor(executable), errandFile);
}

void TestErrandFilePath::besideTheExecutable_data()
{
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<bool>("removeExecutable");
    QTest::newRow("an ASCII folder") << QByteArray("plain") << false;
    QTest::newRow("a UTF-8 folder") << QStringLiteral("予定").toUtf8() << false;
    // Qt's applicationFilePath() is empty for such a folder.
    QTest::newRow("a folder whose name is not UTF-8") << QByteArray("\xC6\xFC\xCB\xDC") << false;
    QTest::newRow("an executable removed while it runs") << QByteArray("\xC6\xFC\xCB\xDC") << true;
}

void TestErrandFilePath::besideTheExecutable()
{
    QFETCH(QByteArray, folderName);
    QFETCH(bool, removeExecutable);
    QTemporaryDir root;
    const QByteArray folder = QFile::encodeName(root.path()) + '/' + folderName;
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray executable = folder + "/calendar.bin";
    // QTemporaryDir cannot name what is in a folder whose name is not UTF-8.
    const auto removal = qScopeGuard([&] {
        ::unlink(executable.constData());
        ::rmdir(folder.constData());
    });
    // A copy, not a link: the kernel names the file it started.
    const QString copy = root.filePath(QStringLiteral("copy"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QCOMPARE(::rename(QFile::encodeName(copy).constData(), executable.constData()), 0);
    QCOMPARE(::chmod(executable.constData(), 0755), 0);

    QByteArray printed;
    QVERIFY(run(executable, removeExecutable, printed));
    QCOMPARE(printed, folder + "/calendar.INI");
}

// QTEST_GUILESS_MAIN, with the child's entry in front of it.
int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--print-errand-file-path") == 0)
        return printErrandFilePath(argc > 2 && qstrcmp(argv[2], "--remove-executable") == 0);
    QCoreApplication app(argc, argv);
    TestErrandFilePath test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errand_file_path.moc"
