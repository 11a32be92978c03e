#pragma once

#include "sync/calendar_sync.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CalendarSyncDialog;
class CalendarSyncSettings;
class Clock;
class ErrandStore;
class MessageBoxes;
class PasswordKeeper;
class QNetworkAccessManager;
class QProgressDialog;
class SyncSchedule;
class QWidget;
class UserSettings;

// The calendar server sync as the program runs it: the account kept in the settings, the password in
// the keyring (or asked once a run), the engine, when it syncs (SyncSchedule), and what the windows
// show of it: 「カレンダーサーバーと同期…」, 「今すぐ同期」, the merge window for the days it cannot decide,
// the question before copying a side's sudden loss, a progress dialog for a long first sync. A failure
// of an automatic sync is never a box: the dialog and the tray's tooltip say it.
class ServerSync : public QObject {
    Q_OBJECT
public:
    // The state lives in `stateFolder`; the windows the sync opens stay above `window`.
    ServerSync(ErrandStore &errands, UserSettings &settings, const Clock &clock, MessageBoxes &boxes,
               QString stateFolder, QWidget *window, QObject *parent = nullptr);
    ~ServerSync() override;

    // At start-up: syncs from now on if the settings hold an account, with the keyring's password or,
    // without one, the password the user gives when asked (キャンセル: no sync this run).
    void startIfOn();
    // 「カレンダーサーバーと同期…」.
    void openDialog();
    // 「今すぐ同期」: nothing while sync is off.
    void syncNow();
    // The errand file was saved, by the program or another one: a sync follows shortly.
    void errandsSaved();

    bool isOn() const;
    // How the last sync went, in words, for the tray's tooltip: empty after a sync that went well.
    QString problem() const { return problem_; }
    CalendarSync &engine() const { return *engine_; }
    // 「カレンダーサーバーと同期」, once opened.
    CalendarSyncDialog *dialog() const;

signals:
    // The errand file was written from the server: the month and a clean editor follow.
    void errandsWritten();
    // problem() changed.
    void problemChanged();

private:
    void begin(const CalendarSyncAccount &account, const QString &password);
    void end();
    void finished(const CalendarSyncOutcome &outcome);
    void showProgress(int done, int total);
    void askAboutConflicts(const QList<SyncConflict> &conflicts);
    void askAboutVanishedDays(const VanishedDaysQuestion &question);
    void setProblem(const QString &problem);

    ErrandStore &errands_;
    MessageBoxes &boxes_;
    QWidget *window_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<CalendarSyncSettings> settings_;
    std::unique_ptr<PasswordKeeper> passwords_;
    std::unique_ptr<CalendarSync> engine_;
    SyncSchedule *schedule_ = nullptr;
    // Windows over `window`, gone before the parts they use.
    QPointer<CalendarSyncDialog> dialog_;
    QPointer<QProgressDialog> progress_;
    bool conflictsOpen_ = false;
    QString problem_;
};
