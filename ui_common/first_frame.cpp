/*
 * An event filter owned by the window waits for its first paint event, then moves the work into
 * the event queue; if the window is destroyed before that, the work never runs.
 */
#include "ui_common/first_frame.h"

#include <QEvent>
#include <QWidget>

namespace {

// Watches one window for its first paint, hands the work on and goes.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget *window, std::function<void()> work) : QObject(window), work_(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // deleteLater() leaves this object alive for now, and another paint would queue the
            // emptied work_.
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(watched, std::move(work_), Qt::QueuedConnection);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> work_;
};

} // namespace

void runAfterFirstFrameOf(QWidget *window, std::function<void()> work)
{
    new FirstFrameWatch(window, std::move(work));
}
