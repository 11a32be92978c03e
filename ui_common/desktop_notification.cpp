#include "ui_common/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QDBusMessage notifyCall(const QString &summary, const QString &body, const QStringList &actions)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const uint replacesNothing = 0;
    const qint32 serverDefaultTimeout = -1;
    // The desktop entry lets the desktop group the notification under the installed program.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("hibinowa")}};
    call << QStringLiteral("ヒビノワ") << replacesNothing << QStringLiteral("hibinowa") << summary << body << actions
         << hints << serverDefaultTimeout;
    return call;
}

NotificationResult notifyWithoutActions(const QString &summary, const QString &body)
{
    return notifyOnThisThread(summary, body, {}).result;
}

} // namespace

NotificationReply notifyOnThisThread(const QString &summary, const QString &body, const QStringList &actions)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {NotificationResult::NoSessionBus, 0};
    const QDBusMessage reply = bus.call(notifyCall(summary, body, actions));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {NotificationResult::NotShown, 0};
    return {NotificationResult::Shown, reply.arguments().value(0).toUInt()};
}

QFuture<NotificationResult> sendDesktopNotification(const QString &summary, const QString &body)
{
    return QtConcurrent::run(notifyWithoutActions, summary, body);
}
