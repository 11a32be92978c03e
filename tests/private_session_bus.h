#pragma once

// A session bus of the test's own, and a stand-in for the desktop's notification service on it, so
// that no test ever reaches the desktop's own bus.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <csignal>
#include <optional>

// dbus-daemon on a private socket in a temporary folder, with no services that the bus could start
// by itself: a notification service exists only where a test registers one.
class PrivateSessionBus {
public:
    // Starts the daemon; `address()` is empty when it did not start (the test then fails on it).
    PrivateSessionBus()
    {
        QFile configuration(folder_.filePath(QStringLiteral("bus.conf")));
        if (!configuration.open(QIODevice::WriteOnly))
            return;
        configuration.write(QStringLiteral("<busconfig>\n"
                                           "  <type>session</type>\n"
                                           "  <listen>unix:dir=%1</listen>\n"
                                           "  <auth>EXTERNAL</auth>\n"
                                           "  <policy context=\"default\">\n"
                                           "    <allow send_destination=\"*\"/>\n"
                                           "    <allow receive_sender=\"*\"/>\n"
                                           "    <allow own=\"*\"/>\n"
                                           "  </policy>\n"
                                           "</busconfig>\n")
                                .arg(folder_.path())
                                .toUtf8());
        configuration.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configuration.fileName(),
                                                      QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted())
            return;
        for (int waited = 0; waited < 10'000 && !daemon_.canReadLine(); waited += 10)
            daemon_.waitForReadyRead(10);
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateSessionBus()
    {
        resume();
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QString address() const { return address_; }
    // An address where no bus listens.
    QString missingAddress() const { return QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("no-bus")); }

    // Stops and resumes the daemon, for a bus that accepts connections and never answers.
    bool stop() { return ::kill(pid_t(daemon_.processId()), SIGSTOP) == 0; }
    bool resume() { return daemon_.state() != QProcess::Running || ::kill(pid_t(daemon_.processId()), SIGCONT) == 0; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// Stands in for the desktop's notification service and keeps what it was asked to show; it can
// report that the user clicked a notification.
class NotificationRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What it says it can do; like most desktops' services, it reads a body as markup. Without
    // `answersCapabilities`, asking is an error, as from a service that does not know the question.
    QStringList capabilities{u"actions"_qs, u"body"_qs, u"body-markup"_qs};
    bool answersCapabilities = true;

    struct Shown {
        QStringList fields; // app name, icon, summary, body, desktop entry
        QStringList actions;
    };
    QList<Shown> shown;

    QList<QStringList> notifications() const
    {
        QList<QStringList> fields;
        for (const Shown &one : shown)
            fields << one.fields;
        return fields;
    }

    // Registers on the bus at `address` under a connection named `name`.
    bool listenOn(const QString &address, const QString &name)
    {
        connection_ = QDBusConnection::connectToBus(address, name);
        return connection_->isConnected() &&
               connection_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                           QDBusConnection::ExportAllSlots) &&
               connection_->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void stopListening()
    {
        if (connection_)
            connection_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection *connection() { return connection_ ? &*connection_ : nullptr; }

    // The desktop's report that the user invoked `actionKey` of notification `id`.
    bool invoke(uint id, const QString &actionKey)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << actionKey;
        return connection_ && connection_->send(signal);
    }

    // The desktop's activation token for the click on notification `id`, sent before the click itself.
    bool giveActivationToken(uint id, const QString &token)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActivationToken"));
        signal << id << token;
        return connection_ && connection_->send(signal);
    }

public slots:
    QStringList GetCapabilities()
    {
        if (!answersCapabilities)
            sendErrorReply(QDBusError::UnknownMethod, u"No GetCapabilities here"_qs);
        return capabilities;
    }

    uint Notify(const QString &appName, uint, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        shown.append(
            {{appName, appIcon, summary, body, hints.value(QStringLiteral("desktop-entry")).toString()}, actions});
        return uint(shown.size());
    }

private:
    std::optional<QDBusConnection> connection_;
};
