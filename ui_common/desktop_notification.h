#pragma once

#include <QFuture>
#include <QString>

// What became of one desktop notification.
enum class NotificationResult {
    Shown,        // the desktop's notification service took it
    NoSessionBus, // no session bus could be reached: none is running, or none is configured
    NotShown,     // the bus is there, but no notification service took it (none runs, it refused, or it did
                  // not answer in time)
};

// Asks the desktop's notification service (org.freedesktop.Notifications on the session bus) to show
// `summary` and `body` under the program's name "ヒビノワ" and its icon "hibinowa". Both are shown as
// the text they are: the body is escaped for a service that reads it as markup.
//
// The session bus is first reached here, never at start-up. Everything that talks to the bus runs on a
// worker thread of the global thread pool, so a bus that hangs cannot freeze the windows and the caller
// never waits. The application object waits for that thread when it ends, and Qt's own D-Bus thread
// cannot be stopped while libdbus waits for a bus's handshake, which has no time limit: a bus that
// accepts the connection and then never answers delays the program's end until it answers or goes away.
// Nothing is thrown and nothing is printed, whatever the bus does: the notification only adds to what the
// windows show. The future tells what happened, for whoever wants to know.
QFuture<NotificationResult> sendDesktopNotification(const QString &summary, const QString &body);

// What the notification service said to one notification: the result, and the id it gave the
// notification (0 when it was not shown).
struct NotificationReply {
    NotificationResult result;
    uint id;
};

// The sending itself, with `actions` (pairs of key and label, as the service takes them), the body
// escaped as sendDesktopNotification() escapes it. It waits for the bus and the service, so it belongs
// on a worker thread.
NotificationReply notifyOnThisThread(const QString &summary, const QString &body, const QStringList &actions);
