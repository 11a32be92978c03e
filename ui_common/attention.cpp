/*
 * Does nothing while the program has an active window; otherwise alerts a visible window, if there
 * is one, and sends the notification either way.
 */
#include "ui_common/attention.h"

#include "ui_common/desktop_notification.h"

#include <QApplication>
#include <QWidget>

namespace {

// A window's owner is its parent widget; the main window has none.
QWidget *nearestVisibleWindow(QWidget *window)
{
    while (window && !window->isVisible())
        window = window->parentWidget();
    // The walk can stop at a visible child widget, so window() gives the top-level window around
    // it; null means nothing up the chain is visible.
    return window ? window->window() : nullptr;
}

} // namespace

void Attention::askForAttention(QWidget *window, const QString &summary, const QString &body)
{
    if (programIsActive())
        return;
    if (QWidget *visible = nearestVisibleWindow(window))
        alertWindow(visible);
    notifyDesktop(summary, body);
}

bool Attention::programIsActive()
{
    return QApplication::activeWindow() != nullptr;
}

void Attention::alertWindow(QWidget *window)
{
    QApplication::alert(window);
}

void Attention::notifyDesktop(const QString &summary, const QString &body)
{
    sendDesktopNotification(summary, body);
}
