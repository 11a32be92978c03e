#include "ui_common/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

// Whether the service reads a body as markup: it says so among its capabilities ("body-markup"). A
// service that does not answer is taken to read it so, so that no text is ever read as markup.
bool readsBodyAsMarkup(QDBusConnection &bus)
{
    const QDBusMessage reply = bus.call(notificationsCall(QStringLiteral("GetCapabilities")));
    return reply.type() != QDBusMessage::ReplyMessage ||
           reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
}

QDBusMessage notifyCall(const QString &summary, const QString &body, const QStringList &actions)
{
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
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
    // An errand's "<" or "&" is text, never a tag or a link; the summary is plain text to every service.
    const QString shownBody = readsBodyAsMarkup(bus) ? body.toHtmlEscaped() : body;
    const QDBusMessage reply = bus.call(notifyCall(summary, shownBody, actions));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {NotificationResult::NotShown, 0};
    return {NotificationResult::Shown, reply.arguments().value(0).toUInt()};
}

QFuture<NotificationResult> sendDesktopNotification(const QString &summary, const QString &body)
{
    return QtConcurrent::run(notifyWithoutActions, summary, body);
}
