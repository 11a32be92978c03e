#pragma once

#include "reminder/tray_availability.h"

#include <QTimer>

// The desktop's tray as Qt sees it. Qt 6 decides once per process, at its first look, whether its tray
// icons go to the D-Bus tray (StatusNotifierItem, where a host is registered with the
// org.kde.StatusNotifierWatcher on the session bus); else, on X11 (the xcb platform), it docks them in
// the X11 tray, the owner of the _NET_SYSTEM_TRAY_S0 selection, which QSystemTrayIcon looks up each
// time it is asked and follows by itself once an icon is shown. So on X11 a tray that comes later is
// seen by asking again, every two seconds while looked out for, and at once when the D-Bus watcher
// appears (a panel starting). Elsewhere Qt is not asked until a D-Bus tray host is registered, so that
// its one look does not come too early and leave the program without a tray for good.
class DesktopTray : public TrayAvailability {
    Q_OBJECT
public:
    explicit DesktopTray(QObject *parent = nullptr);

    bool isAvailable() const override { return available_; }
    void lookOut() override;

private:
    void lookAgain();
    void found();

    bool onX11_;
    bool available_ = false;
    QTimer looking_;
};
