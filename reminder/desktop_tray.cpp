/*
 * Takes the tray's state once at construction; where it was missing on X11, lookOut() starts a
 * timer and a D-Bus watcher that both lead to lookAgain() until a tray is found.
 */
#include "reminder/desktop_tray.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSystemTrayIcon>

DesktopTray::DesktopTray(QObject *parent)
    : TrayAvailability(parent), available_(QSystemTrayIcon::isSystemTrayAvailable())
{
    looking_.setInterval(2000);
    connect(&looking_, &QTimer::timeout, this, &DesktopTray::lookAgain);
}

void DesktopTray::lookOut()
{
    if (available_ || looking_.isActive() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    looking_.start();
    auto *watcher =
        new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopTray::lookAgain);
}

void DesktopTray::lookAgain()
{
    // The watcher outlives the timer's stop, so this test keeps appeared() from being emitted
    // twice.
    if (available_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Set before the signal, so its receivers already see isAvailable() as true.
    available_ = true;
    looking_.stop();
    emit appeared();
}
