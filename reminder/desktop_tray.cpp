#include "reminder/desktop_tray.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace {

constexpr auto watcherService = "org.kde.StatusNotifierWatcher";

} // namespace

DesktopTray::DesktopTray(QObject *parent)
    : TrayAvailability(parent), onX11_(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    looking_.setInterval(2000);
    connect(&looking_, &QTimer::timeout, this, &DesktopTray::lookAgain);
    if (onX11_)
        available_ = QSystemTrayIcon::isSystemTrayAvailable();
    else
        lookAgain();
}

void DesktopTray::lookOut()
{
    if (available_ || looking_.isActive())
        return;
    looking_.start();
    auto *watcher = new QDBusServiceWatcher(QLatin1String(watcherService), QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopTray::lookAgain);
}

void DesktopTray::lookAgain()
{
    if (available_)
        return;
    if (onX11_) {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            found();
        return;
    }
    // Asked without blocking: a bus that does not answer never holds the windows.
    QDBusMessage question =
        QDBusMessage::createMethodCall(QLatin1String(watcherService), QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QLatin1String(watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!available_ && reply.isValid() && reply.value().variant().toBool() &&
            QSystemTrayIcon::isSystemTrayAvailable())
            found();
    });
}

void DesktopTray::found()
{
    available_ = true;
    looking_.stop();
    emit appeared();
}
