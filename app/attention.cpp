/*
 * Decides whether the user needs a signal, then alerts a window and notifies the desktop. Each of
 * these steps looks first for a function in the shared channels and makes the real call when that
 * member is empty, so one channel can be replaced without the others.
 */
#include "app/attention.h"

#include "app/desktop_notification.h"

#include <QApplication>
#include <QWidget>

namespace {

AttentionChannels &replacements()
{
    static AttentionChannels channels;
    return channels;
}

bool programIsActive()
{
    if (replacements().programIsActive)
        return replacements().programIsActive();
    return QApplication::activeWindow() != nullptr;
}

void alertWindow(QWidget *window)
{
    if (replacements().alertWindow)
        replacements().alertWindow(window);
    else
        QApplication::alert(window);
}

void notifyDesktop(const QString &summary, const QString &body)
{
    if (replacements().notifyDesktop)
        replacements().notifyDesktop(summary, body);
    else
        sendDesktopNotification(summary, body);
}

// A window's owner is its parent widget; the main window has none.
QWidget *nearestVisibleWindow(QWidget *window)
{
    // The search starts at the window itself and ends in null when nothing up the parent chain is
    // visible.
    while (window && !window->isVisible())
        window = window->parentWidget();
    return window ? window->window() : nullptr;
}

} // namespace

void askForAttention(QWidget *window, const QString &summary, const QString &body)
{
    if (programIsActive())
        return;
    // Without a visible window only the alert is skipped; the notification still goes out.
    if (QWidget *visible = nearestVisibleWindow(window))
        alertWindow(visible);
    notifyDesktop(summary, body);
}

void setAttentionChannelsForTesting(AttentionChannels channels)
{
    replacements() = std::move(channels);
}
