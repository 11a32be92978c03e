#pragma once

#include "reminder/tray_availability.h"

#include <QTimer>

// The desktop's tray as Qt sees it. Qt 6 decides once per process, at its first look, whether its tray
// icons go to the D-Bus tray (StatusNotifierItem, where a host is registered with the
// org.kde.StatusNotifierWatcher on the session bus). Where there was none, on X11 (the xcb platform)
// it docks them in the X11 tray, the owner of the _NET_SYSTEM_TRAY_S0 selection, which
// QSystemTrayIcon::isSystemTrayAvailable() looks up each time it is asked (and which a shown icon
// follows by itself). So on X11 a tray that comes later is seen by asking again: every two seconds
// while looked out for, and at once when the D-Bus watcher appears (a panel starting). Elsewhere
// Qt's first answer stands for the process's life, and nothing is looked out for.
class DesktopTray : public TrayAvailability {
    Q_OBJECT
public:
    explicit DesktopTray(QObject *parent = nullptr);

    bool isAvailable() const override { return available_; }
    void lookOut() override;

private:
    void lookAgain();

    bool available_;
    QTimer looking_;
};
