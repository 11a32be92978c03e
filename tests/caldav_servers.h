#pragma once

// Real CalDAV servers for the tests, each started on a free port of the loopback with its storage in a
// temporary folder, and killed by its process id when the fixture goes, also when a test fails
// half-way (and with the test program, should that die first). Nothing leaves this machine.
//   Radicale: Basic authentication against an htpasswd file of one user with a plain password.
//   Xandikos: no authentication; --defaults makes /user/calendars/calendar/.

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>

class CalDavServer {
public:
    enum class Kind { Radicale, Xandikos };

    // Starts the server and waits until it accepts connections; problem() says why not.
    explicit CalDavServer(Kind kind) : kind_(kind)
    {
        if (!folder_.isValid()) {
            fail(QStringLiteral("no temporary folder"));
            return;
        }
        port_ = freePort();
        if (port_ == 0) {
            fail(QStringLiteral("no free port on the loopback"));
            return;
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        if (kind == Kind::Radicale)
            startRadicale();
        else
            startXandikos();
        if (!process_.waitForStarted(30'000)) {
            fail(QStringLiteral("did not start: ") + process_.errorString());
            return;
        }
        if (!QTest::qWaitFor([this] { return answers() || process_.state() != QProcess::Running; }, 30'000) ||
            process_.state() != QProcess::Running) {
            fail(QStringLiteral("does not answer: ") + QString::fromUtf8(process_.readAll()));
            return;
        }
    }

    ~CalDavServer()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(30'000);
    }

    CalDavServer(const CalDavServer &) = delete;
    CalDavServer &operator=(const CalDavServer &) = delete;

    // Empty when the server runs.
    QString problem() const { return problem_; }
    Kind kind() const { return kind_; }
    QString name() const { return kind_ == Kind::Radicale ? QStringLiteral("Radicale") : QStringLiteral("Xandikos"); }

    // http://127.0.0.1:<port>/
    QUrl root() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }
    bool hasAuthentication() const { return kind_ == Kind::Radicale; }
    QString user() const { return hasAuthentication() ? QStringLiteral("alice") : QString(); }
    QString password() const { return hasAuthentication() ? QStringLiteral("kamo-nasu 7") : QString(); }

    // What the server printed, for a failing test's message.
    QString log() { return QString::fromUtf8(process_.readAll()); }

private:
    void fail(const QString &problem) { problem_ = name() + u": "_qs + problem; }

    // A port nobody listens on at the moment: the system's pick for a listener that is then closed.
    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

    bool answers() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        return socket.waitForConnected(1'000);
    }

    void startRadicale()
    {
        QFile users(folder_.filePath(QStringLiteral("users")));
        QFile configuration(folder_.filePath(QStringLiteral("config")));
        if (!users.open(QIODevice::WriteOnly) || !configuration.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write its configuration"));
        users.write((user() + u':' + password() + u'\n').toUtf8());
        users.close();
        // A configuration of its own, so that none of the machine's or the user's is read.
        configuration.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                           "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                           "htpasswd_encryption = plain\ndelay = 0\n"
                                           "[storage]\nfilesystem_folder = %3\n"
                                           "[web]\ntype = none\n"
                                           "[logging]\nlevel = warning\n")
                                .arg(port_)
                                .arg(users.fileName(), folder_.filePath(QStringLiteral("collections")))
                                .toUtf8());
        configuration.close();
        process_.start(QStringLiteral("radicale"), {QStringLiteral("--config"), configuration.fileName()});
    }

    void startXandikos()
    {
        process_.start(QStringLiteral("xandikos"),
                       {QStringLiteral("--defaults"), QStringLiteral("-d"), folder_.filePath(QStringLiteral("dav")),
                        QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(port_)});
    }

    Kind kind_;
    QTemporaryDir folder_;
    quint16 port_ = 0;
    QProcess process_;
    QString problem_;
};
