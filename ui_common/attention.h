#pragma once

#include <QString>

class QWidget;

// Draws the user's eye back to the program when something they wait for happens while they work
// elsewhere (the countdown running out). The day editor is given one; tests hand in one whose
// channels record.
class Attention {
public:
    virtual ~Attention() = default;

    // When none of the program's windows is active, the window asks for attention (the taskbar
    // entry's urgency hint) and the desktop shows a notification with `summary` and `body`. A hidden
    // `window` cannot ask, so the nearest visible window that owns it asks in its place (the main
    // window, when the day editor has been closed). While one of the program's windows is active the
    // user is already looking at it, and nothing is done.
    //
    // Returns at once: it never throws, never waits for the desktop and prints nothing, also where
    // there is no session bus or no notification service.
    void askForAttention(QWidget *window, const QString &summary, const QString &body);

protected:
    // The channels: QApplication::activeWindow() != nullptr, QApplication::alert and
    // sendDesktopNotification.
    virtual bool programIsActive();
    virtual void alertWindow(QWidget *window);
    virtual void notifyDesktop(const QString &summary, const QString &body);
};
