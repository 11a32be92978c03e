#pragma once

#include "sync/calendar_sync_plan.h"
#include "sync/conflict_copy_plan.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class Clock;
class ErrandStore;
class QNetworkAccessManager;

// Where the program syncs its errands: what the settings keep of it (never the password).
struct CalendarSyncAccount {
    QString serverAddress; // as the user typed it
    QString user;
    QUrl calendar;        // the chosen calendar collection
    QString calendarName; // its display name
    bool isSet() const { return calendar.isValid() && !calendar.isEmpty(); }
    bool operator==(const CalendarSyncAccount &) const = default;
};

// How one sync ended, for the dialog and the tray's tooltip.
struct CalendarSyncOutcome {
    bool succeeded = false;
    bool cancelled = false;
    QString failure;            // a sentence for the user, when it did not succeed
    QDateTime finishedAt;       // by the program's clock
    int sent = 0;               // events put or updated on the server
    int received = 0;           // days written into the errand file from the server
    int deleted = 0;            // events deleted on the server and days emptied in the file
    int recurringLeftAlone = 0; // series among the events this sync read (a read of the changes since
                                // the last sync sees only the series that changed)
    int conflicts = 0;          // days waiting for the user's choice
};

// Two-way sync of the errand file with one calendar on the user's CalDAV server, run on the event loop
// (never blocking a window). One sync: read what changed on the server (sync-collection with the stored
// token where offered, else one PROPFIND of the ETags; only changed events fetched with multiget),
// plan from the file, the server and the last agreement (calendar_sync_plan.h), carry the plan out one
// confirmed operation at a time, recording each in the state (calendar_sync_state.h), and write what
// the server changed into the errand file (ErrandStore::saveManyIfStill: a day changed meanwhile is
// left for the next sync). A 412 reads and plans again. A sync that wrote to the server reads the
// calendar once more in full, so that the token it keeps stands for its own writes too. A sync with
// nothing to do is one request. Repeat sections of the file are never synced, only dated days.
class CalendarSync : public QObject {
    Q_OBJECT
public:
    // The state lives in `stateFolder` ($XDG_STATE_HOME/hibinowa), keyed by the errand file and the
    // calendar. Requests go through `manager` (null: one of its own).
    CalendarSync(ErrandStore &errands, QString stateFolder, const Clock &clock,
                 QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~CalendarSync() override;

    // Syncs with `account` from now on, with the run's `password`. No sync starts by itself here.
    void setAccount(const CalendarSyncAccount &account, const QString &password);
    const CalendarSyncAccount &account() const;
    // 同期をやめる: forgets the account and its state, so that syncNow() does nothing until setAccount();
    // no errand and no event is deleted. A sync under way is cancelled and the state forgotten once it
    // ended (its finished() says so, with the failure when the state could not be deleted); otherwise
    // at once, throwing AppError when the state cannot be deleted (CalendarSyncState::forget).
    void stop();

    // Starts a sync now; while one runs, one more follows it once it ends.
    void syncNow();
    bool isRunning() const;
    // Ends the sync under way after the operation in flight; what was confirmed stays recorded, and the
    // next sync goes on from there.
    void cancel();

    // The user's choices for the days of conflictsFound (section → choice): KeepThis keeps the file's
    // errand (the day's one event is made to hold it, a second event deleted), TakeCopy takes the
    // server's (the file takes the event's errand; of two events, their errands joined by an empty line,
    // one event kept), KeepBoth keeps the file's text, an empty line and the server's on both sides.
    // Carried out by a sync started at once (one save of the file), or after the one under way. A choice
    // counts only for the day as conflictsFound showed it: a day changed meanwhile is shown again.
    void resolve(const QMap<QString, ConflictChoice> &choices);
    // The user's answer to vanishedDaysFound: true copies the loss to the other side; false keeps the
    // other side as it is and puts the lost days back where they vanished (events put again, errands
    // written again: nothing is deleted on either side by that sync). Carried out as resolve() is.
    void answerVanishedDays(bool copyTheLoss);

signals:
    // Operations done of all the sync plans, for a first sync's progress (days sent out of all).
    void progress(int done, int total);
    void finished(const CalendarSyncOutcome &outcome);
    // The errand file was written from the server: the month's marks and a clean editor follow.
    void errandsWritten();
    // Days for the user to decide, in the merge window.
    void conflictsFound(const QList<SyncConflict> &conflicts);
    // A side lost many synced days at once: nothing is deleted on the other side until answered.
    void vanishedDaysFound(const VanishedDaysQuestion &question);

private:
    class Run;
    friend class Run;

    void startRun();
    // The run numbered `number` is over: forgets it, tells `finished`, and starts the sync asked for meanwhile.
    void runEnded(int number, const CalendarSyncOutcome &outcome);

    ErrandStore &errands_;
    QString stateFolder_;
    const Clock &clock_;
    QNetworkAccessManager *manager_;
    CalendarSyncAccount account_;
    QString password_;
    std::unique_ptr<Run> run_;
    int runsStarted_ = 0; // numbers the runs, so that a run's end reaches only its own
    bool anotherAsked_ = false;
    // What the user answered, for the next sync to carry out, and the conflicts the answers are for.
    QMap<QString, ConflictChoice> choices_;
    std::optional<bool> copyTheLoss_;
    QList<SyncConflict> shownConflicts_;
    std::optional<QUrl> toForget_; // stop() during a sync: the calendar whose state goes when it ended
};
