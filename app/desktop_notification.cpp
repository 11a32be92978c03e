/*
 * Sends a notification to the desktop's notification service over the session bus. The caller gets
 * a future at once, while a pool thread builds the call, waits for the reply and turns it into the
 * result.
 */
#include "app/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QDBusMessage notifyCall(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The integer types matter: QtDBus sends uint as an unsigned and qint32 as a signed value, and
    // Notify's signature asks for exactly these.
    const uint replacesNothing = 0;
    const qint32 serverDefaultTimeout = -1;
    // The desktop entry lets the desktop group the notification under the installed program.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("hibinowa")}};
    // The order is fixed by Notify's signature; the empty list means no action buttons.
    call << QStringLiteral("ヒビノワ") << replacesNothing << QStringLiteral("hibinowa") << summary << body
         << QStringList() << hints << serverDefaultTimeout;
    return call;
}

// Runs on a worker thread, where waiting for the bus blocks nobody.
NotificationResult notifyOnThisThread(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return NotificationResult::NoSessionBus;
    const QDBusMessage reply = bus.call(notifyCall(summary, body));
    // An error reply, a timeout included, counts as NotShown.
    return reply.type() == QDBusMessage::ReplyMessage ? NotificationResult::Shown : NotificationResult::NotShown;
}

} // namespace

QFuture<NotificationResult> sendDesktopNotification(const QString &summary, const QString &body)
{
    // The texts are copied for the worker, and dropping the future neither waits for the call nor
    // cancels it.
    return QtConcurrent::run(notifyOnThisThread, summary, body);
}
