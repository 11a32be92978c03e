#include "errand_file/file_descriptor.h"
#include "foundation/user_settings.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The user's settings file: where it is, and that whatever else stands at its path (a FIFO above all,
// which a read would wait on for ever) leaves the program starting with the defaults at once.
namespace {

// What stands at the settings file's path before the program starts.
enum class AtThePath { Nothing, RegularFile, LinkToRegularFile, Fifo, LinkToFifo, Folder, Socket };

struct Choices {
    bool keptInFile = false;
    QVariant before;
    QVariant after;
};

// Constructs the settings at `path`, reads a choice, writes it and reads it again.
Choices readAndWrite(const QString &path)
{
    UserSettings settings(path);
    Choices choices{settings.keptInFile(), settings.value(u"View/ShowRokuyo"_qs, true), {}};
    settings.setValue(u"View/ShowRokuyo"_qs, false);
    choices.after = settings.value(u"View/ShowRokuyo"_qs, true);
    return choices;
}

// A Unix domain socket listening at `path`, open in `listener`.
bool listenOn(const QString &path, FileDescriptor &listener)
{
    listener = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (listener.fd() < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return ::bind(listener.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0 &&
           ::listen(listener.fd(), 1) == 0;
}

mode_t kindAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

class UserSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theFileIsWhereQSettingsKeepsIt();
    void whatStandsAtThePath_data();
    void whatStandsAtThePath();

private:
    QTemporaryDir configHome;
};

void UserSettingsTest::initTestCase()
{
    // Before any QSettings is made, which takes the folder once for the process.
    QVERIFY(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
}

void UserSettingsTest::theFileIsWhereQSettingsKeepsIt()
{
    const QString expected = configHome.filePath(u"hibinowa/hibinowa.conf"_qs);
    QCOMPARE(UserSettings::userFilePath(), expected);
    // The file of the default QSettings, which the program has always used: Qt's INI format for the
    // user scope would name another, hibinowa.ini.
    QCOMPARE(QSettings(u"hibinowa"_qs, u"hibinowa"_qs).fileName(), expected);

    UserSettings(UserSettings::userFilePath()).setValue(u"View/ShowRokuyo"_qs, false);
    QCOMPARE(UserSettings().value(u"View/ShowRokuyo"_qs, true), QVariant(false));
    QVERIFY(QFile::remove(expected));
}

void UserSettingsTest::whatStandsAtThePath_data()
{
    QTest::addColumn<AtThePath>("atThePath");
    QTest::addColumn<bool>("keptInFile");
    QTest::newRow("nothing") << AtThePath::Nothing << true;
    QTest::newRow("a regular file") << AtThePath::RegularFile << true;
    QTest::newRow("a link to a regular file") << AtThePath::LinkToRegularFile << true;
    QTest::newRow("a FIFO") << AtThePath::Fifo << false;
    QTest::newRow("a link to a FIFO") << AtThePath::LinkToFifo << false;
    QTest::newRow("a folder") << AtThePath::Folder << false;
    // Not a device: were the file written after all, as a test of a fault may do, a device's name in
    // /dev would become a regular file.
    QTest::newRow("a socket") << AtThePath::Socket << false;
}

void UserSettingsTest::whatStandsAtThePath()
{
    QFETCH(AtThePath, atThePath);
    QFETCH(bool, keptInFile);

    const QTemporaryDir folder;
    const QString path = folder.filePath(u"hibinowa.conf"_qs);
    const QString target = folder.filePath(u"target"_qs);
    QString fifo;
    FileDescriptor socket;
    switch (atThePath) {
    case AtThePath::Nothing:
        break;
    case AtThePath::RegularFile:
    case AtThePath::LinkToRegularFile: {
        QFile file(atThePath == AtThePath::RegularFile ? path : target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Reminder]\nTime=21:30\n");
        break;
    }
    case AtThePath::Fifo:
    case AtThePath::LinkToFifo:
        fifo = atThePath == AtThePath::Fifo ? path : target;
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        break;
    case AtThePath::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case AtThePath::Socket:
        QVERIFY(listenOn(path, socket));
        break;
    }
    if (atThePath == AtThePath::LinkToRegularFile || atThePath == AtThePath::LinkToFifo)
        QVERIFY(QFile::link(target, path));
    const mode_t kindBefore = kindAt(path);

    // On a thread of its own, so that a read waiting on the FIFO fails the test instead of hanging it;
    // a writer opening the FIFO and going away then lets each such read end.
    std::future<Choices> choices = std::async(std::launch::async, readAndWrite, path);
    const auto releaseWaitingReads = qScopeGuard([&] {
        while (choices.valid() && choices.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    });
    QVERIFY2(choices.wait_for(std::chrono::seconds(20)) == std::future_status::ready,
             "the settings waited on what is at their path");

    const Choices made = choices.get();
    QCOMPARE(made.keptInFile, keptInFile);
    QCOMPARE(made.before, QVariant(true)); // the default
    QCOMPARE(made.after, QVariant(false));
    if (keptInFile) {
        QCOMPARE(UserSettings(path).value(u"View/ShowRokuyo"_qs, true), QVariant(false));
    } else {
        // Nothing was written there, nor put in its place.
        QCOMPARE(kindAt(path), kindBefore);
        if (!fifo.isEmpty())
            QCOMPARE(kindAt(fifo), mode_t(S_IFIFO));
        if (atThePath == AtThePath::Folder)
            QVERIFY(QDir(path).isEmpty());
        QCOMPARE(readAndWrite(path).before, QVariant(true));
    }
}

QTEST_GUILESS_MAIN(UserSettingsTest)
#include "tst_user_settings.moc"
