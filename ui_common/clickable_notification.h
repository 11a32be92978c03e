#pragma once

#include <QFutureWatcher>
#include <QObject>

#include "ui_common/desktop_notification.h"

// A desktop notification the user can click: shown with a default action, its id kept, and
// activated() emitted when the desktop reports that action for it (org.freedesktop.Notifications'
// ActionInvoked signal). A service that hands out activation tokens (its ActivationToken signal, sent
// just before ActionInvoked) gives the click's token with it: the permission the desktop gives the
// program to bring a window to the front. Like the countdown's notification, it talks to the session
// bus only on a worker thread, so a bus that hangs never freezes the windows, and it never throws or
// prints.
class ClickableNotification : public QObject {
    Q_OBJECT
public:
    explicit ClickableNotification(QObject *parent = nullptr);
    // Waits for a sending under way, so that its reply never reaches a deleted object.
    ~ClickableNotification() override;

    // Shows `summary` and `body`; a later show() replaces what an earlier one clicks through to. While
    // the bus has not answered the last one, nothing more is sent.
    void show(const QString &summary, const QString &body);

    // What became of the last show(), once it is known; the future of a show still under way.
    QFuture<NotificationReply> lastReply() const { return sending_.future(); }

signals:
    // `activationToken` is empty when the service sent none.
    void activated(const QString &activationToken);

private slots:
    void onActivationToken(uint id, const QString &activationToken);
    void onActionInvoked(uint id, const QString &actionKey);

private:
    QFutureWatcher<NotificationReply> sending_;
    uint shownId_ = 0;
    QString activationToken_; // for the shown notification's coming click
    bool subscribed_ = false;
};
