#pragma once

#include <QString>
#include <functional>

class QWidget;

// Draws the user's eye back to the program when something they wait for happens while they work
// elsewhere (the countdown running out). When none of the program's windows is active, the window
// asks for attention (QApplication::alert: the taskbar entry's urgency hint) and the desktop shows a
// notification with `summary` and `body`. A hidden `window` cannot ask, so the nearest visible window
// that owns it asks in its place (the main window, when the day editor has been closed). While one of
// the program's windows is active the user is already looking at it, and nothing is done.
//
// Returns at once: it never throws, never waits for the desktop and prints nothing, also where there
// is no session bus or no notification service.
void askForAttention(QWidget *window, const QString &summary, const QString &body);

// The parts of askForAttention that tests replace with recorders. An empty member keeps the real one:
// QApplication::activeWindow() != nullptr, QApplication::alert and sendDesktopNotification.
struct AttentionChannels {
    std::function<bool()> programIsActive;
    std::function<void(QWidget *window)> alertWindow;
    std::function<void(const QString &summary, const QString &body)> notifyDesktop;
};

// Replaces the channels; a default-constructed AttentionChannels restores the real ones.
void setAttentionChannelsForTesting(AttentionChannels channels);
