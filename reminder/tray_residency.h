#pragma once

#include "reminder/autostart_entry.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class ReminderSettings;
class TrayAvailability;

// 「常駐してお知らせ」: when the user turns it on (and the desktop has a tray), the program starts with
// the desktop (the autostart entry, with --tray), shows its icon in the tray (its tooltip today's
// errand; its menu 「カレンダーを開く」「今日の用事」「終了」), and closing the main window hides it
// instead of ending the program. Turning it off removes the entry and the icon. Where the desktop has
// no tray, it cannot be turned on, and closing ends the program as it always does. Started with the
// desktop before its tray is there (at login the panel may come seconds later), the program waits
// for the tray without a window, and shows its icon as soon as the tray comes; closing the window
// meanwhile (opened from a reminder) hides it, so that the next day's reminder still comes.
class TrayResidency : public QObject {
    Q_OBJECT
public:
    // `todaysErrand` gives the tooltip's text; `executablePath` is what the autostart entry starts (the
    // system's bytes; empty where the program cannot tell).
    TrayResidency(ReminderSettings &settings, AutostartEntry autostart, QByteArray executablePath,
                  TrayAvailability &tray, std::function<QString()> todaysErrand, QObject *parent = nullptr);
    ~TrayResidency() override;

    bool trayAvailable() const;
    bool isOn() const;
    // Started with the desktop (--tray): whether the program starts without its window, which it does
    // while staying in the tray is chosen, also while the tray is not there yet; it then waits for it.
    bool startsInTray();
    // Started in the tray before the tray was there, and waiting for it.
    bool waitsForTray() const { return waitingForTray_; }
    // Turns it on or off, with the autostart entry and the icon: nullopt when done. Turning it on is
    // refused where the entry is not written (it stays off then), with why; without a tray, as
    // Unwritable.
    std::optional<AutostartEntry::Refusal> setOn(bool on);

    // The menu item's text: 「常駐してお知らせ」, saying so where there is no tray or it is awaited.
    QString menuText() const;

    // Whether closing the main window should hide it instead of ending the program: while on or
    // waiting for the tray, unless the user chose 「終了」.
    bool closeHidesWindow() const { return (isOn() || waitingForTray_) && !quitting_; }
    // 「終了」 was chosen but did not end the program (the user kept unsaved text): closing hides again.
    void quitWasCancelled() { quitting_ = false; }

    // Reads today's errand again for the tooltip.
    void refresh();

    QSystemTrayIcon *icon() const { return icon_; }

signals:
    void openCalendarRequested();
    void todaysErrandRequested();
    // 「終了」: close the main window for good.
    void quitRequested();
    // Whether the tray is there, or is waited for, changed: the menu item follows.
    void stateChanged();

private:
    void trayAppeared();
    void showIcon(bool shown);

    ReminderSettings &settings_;
    AutostartEntry autostart_;
    QByteArray executablePath_;
    TrayAvailability &tray_;
    std::function<QString()> todaysErrand_;
    QSystemTrayIcon *icon_ = nullptr;
    QMenu *menu_ = nullptr;
    bool quitting_ = false;
    bool waitingForTray_ = false;
};
