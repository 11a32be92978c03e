#pragma once

#include "caldav/caldav_resources.h"
#include "sync/calendar_server_account.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class CalDavClient;
class CalendarSyncSettings;
class MessageBoxes;
class PasswordKeeper;
class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;

// What the sync dialog hands to the program's sync.
struct CalendarSyncHooks {
    // 同期を始める: sync with `account` from now on, with this run's `password`. Called after the
    // settings were saved and the password kept.
    std::function<void(const CalendarServerAccount &account, const QString &password)> start;
    // 同期をやめる: after the settings and the password were forgotten. No errand and no event is deleted.
    std::function<void()> stop;
};

// 「カレンダーサーバーと同期」. While sync is off: the server's address (a server such as
// https://cloud.example.org, or a calendar's own address), the user name and the password; 接続する
// finds the user's calendars (asynchronously, the button disabled meanwhile; a failure is said in the
// dialog, not in a box), listed by name after 「新しいカレンダー「ヒビノワ」を作る」; 同期を始める (after
// making the new calendar, where that was chosen) saves the settings, keeps the password in the keyring
// or, without one, for this run, and calls the start hook.
// While sync is on: the server, the calendar, how the last sync ended, and 同期をやめる (after a question:
// the settings and the password forgotten, then the stop hook).
class CalendarSyncDialog : public QDialog {
    Q_OBJECT
public:
    // `settings`, `keeper` and `boxes` (for the question before 同期をやめる) must outlive the dialog.
    // Requests go through `manager` (null: one of the dialog's own), which must outlive it too.
    CalendarSyncDialog(CalendarSyncSettings &settings, PasswordKeeper &keeper, MessageBoxes &boxes,
                       CalendarSyncHooks hooks, QNetworkAccessManager *manager = nullptr, QWidget *parent = nullptr);
    ~CalendarSyncDialog() override;

    // How the last sync ended: at `when`, well (`ok`) or with `failure`, a sentence for the user.
    void showOutcome(bool ok, const QString &failure, const QDateTime &when);

    // Whether the dialog shows a sync that is on (else the fields to start one).
    bool showsSyncOn() const;

private:
    QWidget *connectionPage();
    QWidget *syncOnPage();
    void showSyncOn(const CalendarServerAccount &account);
    void showConnection();
    // Empties the fields and forgets the server 接続する reached, with its password.
    void clearConnection();

    void connectToServer();
    void listCalendars(const CalDavDiscovery &found);
    void forgetConnection();
    void startSync();
    void keepPasswordAndStart(const CalendarServerAccount &account);
    void stopSync();

    void setBusy(bool busy);
    void updateStartButton();
    void say(QLabel *label, const QString &text);

    CalendarSyncSettings &settings_;
    PasswordKeeper &keeper_;
    MessageBoxes &boxes_;
    CalendarSyncHooks hooks_;
    CalDavClient *client_;

    // The server as it answered 接続する: what 同期を始める uses, whatever the fields say since.
    struct Connection {
        QString address;
        QString user;
        QString password;
        CalDavDiscovery found;
    };
    std::optional<Connection> connection_;
    bool busy_ = false;

    QStackedWidget *pages_ = nullptr;
    QLineEdit *server_ = nullptr;
    QLineEdit *user_ = nullptr;
    QLineEdit *password_ = nullptr;
    QPushButton *connect_ = nullptr;
    QLabel *connectionStatus_ = nullptr;
    QListWidget *calendars_ = nullptr;
    QPushButton *start_ = nullptr;

    QLabel *serverShown_ = nullptr;
    QLabel *calendarShown_ = nullptr;
    QLabel *lastSync_ = nullptr;
    QLabel *keyringNote_ = nullptr;
};
