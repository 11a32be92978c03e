#include "ui_common/clickable_notification.h"

#include <QDBusConnection>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const char *const defaultAction = "default";

} // namespace

ClickableNotification::ClickableNotification(QObject *parent) : QObject(parent)
{
    connect(&sending_, &QFutureWatcherBase::finished, this, [this] { shownId_ = sending_.result().id; });
}

ClickableNotification::~ClickableNotification()
{
    sending_.waitForFinished();
}

void ClickableNotification::show(const QString &summary, const QString &body)
{
    // A bus that has not answered the last one will not answer this one sooner.
    if (!sending_.future().isFinished())
        return;
    shownId_ = 0;
    const bool subscribe = !subscribed_;
    subscribed_ = true;
    sending_.setFuture(QtConcurrent::run([this, summary, body, subscribe] {
        if (subscribe) {
            // The signal reaches this object on its own thread, as a queued call.
            QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"),
                                                  QStringLiteral("ActionInvoked"), this,
                                                  SLOT(onActionInvoked(uint, QString)));
        }
        return notifyOnThisThread(summary, body,
                                  {QString::fromLatin1(defaultAction), QStringLiteral("カレンダーを開く")});
    }));
}

void ClickableNotification::onActionInvoked(uint id, const QString &actionKey)
{
    if (id != 0 && id == shownId_ && actionKey == QLatin1String(defaultAction))
        emit activated();
}
