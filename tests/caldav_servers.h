#pragma once

// Real CalDAV servers for the tests, each started on a free port of the loopback with its storage in a
// temporary folder, and killed by its process id when the fixture goes, also when a test fails
// half-way (and with the test program, should that die first). Nothing leaves this machine.
//   Radicale: Basic authentication against an htpasswd file of one user with a plain password.
//   Xandikos: no authentication; --defaults makes /user/calendars/calendar/.
// Radicale can also speak TLS with a self-signed certificate made for the occasion (openssl), for a
// server whose certificate the client must refuse.

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "caldav/caldav_result.h"

#include <optional>

#include <csignal>
#include <sys/prctl.h>

class CalDavServer {
public:
    enum class Kind { Radicale, Xandikos };
    enum class Transport { PlainHttp, SelfSignedTls };

    // Starts the server and waits until it accepts connections; problem() says why not.
    explicit CalDavServer(Kind kind, Transport transport = Transport::PlainHttp) : kind_(kind), transport_(transport)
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
        if (!problem_.isEmpty())
            return;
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

    // http://127.0.0.1:<port>/, or https://
    QUrl root() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                        .arg(transport_ == Transport::SelfSignedTls ? u"https"_qs : u"http"_qs)
                        .arg(port_));
    }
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
        QString tls;
        if (transport_ == Transport::SelfSignedTls) {
            const QString certificate = folder_.filePath(QStringLiteral("certificate.pem"));
            const QString key = folder_.filePath(QStringLiteral("key.pem"));
            if (!makeSelfSignedCertificate(certificate, key))
                return fail(QStringLiteral("openssl made no certificate"));
            tls = QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(certificate, key);
        }
        // A configuration of its own, so that none of the machine's or the user's is read.
        configuration.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%2"
                                           "[auth]\ntype = htpasswd\nhtpasswd_filename = %3\n"
                                           "htpasswd_encryption = plain\ndelay = 0\n"
                                           "[storage]\nfilesystem_folder = %4\n"
                                           "[web]\ntype = none\n"
                                           "[logging]\nlevel = warning\n")
                                .arg(port_)
                                .arg(tls, users.fileName(), folder_.filePath(QStringLiteral("collections")))
                                .toUtf8());
        configuration.close();
        process_.start(QStringLiteral("radicale"), {QStringLiteral("--config"), configuration.fileName()});
    }

    static bool makeSelfSignedCertificate(const QString &certificate, const QString &key)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
        return openssl.waitForFinished(60'000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

    void startXandikos()
    {
        process_.start(QStringLiteral("xandikos"),
                       {QStringLiteral("--defaults"), QStringLiteral("-d"), folder_.filePath(QStringLiteral("dav")),
                        QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(port_)});
    }

    Kind kind_;
    Transport transport_;
    QTemporaryDir folder_;
    quint16 port_ = 0;
    QProcess process_;
    QString problem_;
};

// The value a CalDavClient request gives, waited for on the event loop (a minute at most): nullopt, with
// the failure printed, when it fails or does not answer.
template <typename Value, typename Request> std::optional<Value> awaitCalDav(Request request)
{
    std::optional<CalDavResult<Value>> result;
    request([&result](const CalDavResult<Value> &given) { result = given; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60'000) || !result->ok()) {
        qWarning("request failed: %s", result ? qPrintable(result->failure().sentence) : "no answer");
        return std::nullopt;
    }
    return result->value();
}
