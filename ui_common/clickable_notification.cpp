#include "ui_common/clickable_notification.h"

#include <QDBusConnection>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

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
    activationToken_.clear();
    const bool subscribe = !subscribed_;
    subscribed_ = true;
    sending_.setFuture(QtConcurrent::run([this, summary, body, subscribe] {
        if (subscribe) {
            // The signals reach this object on its own thread, as queued calls, in the order they were sent.
            QDBusConnection bus = QDBusConnection::sessionBus();
            bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActivationToken"), this,
                        SLOT(onActivationToken(uint, QString)));
            bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
        }
        return notifyOnThisThread(summary, body,
                                  {QString::fromLatin1(defaultAction), QStringLiteral("カレンダーを開く")});
    }));
}

void ClickableNotification::onActivationToken(uint id, const QString &activationToken)
{
    if (id != 0 && id == shownId_)
        activationToken_ = activationToken;
}

void ClickableNotification::onActionInvoked(uint id, const QString &actionKey)
{
    if (id == 0 || id != shownId_)
        return;
    // A token serves one click: whatever the action, the next one brings its own.
    const QString activationToken = std::exchange(activationToken_, QString());
    if (actionKey == QLatin1String(defaultAction))
        emit activated(activationToken);
}
