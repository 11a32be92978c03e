#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>

// What the program knows of its last sync of an errand file with a calendar on a CalDAV server: for
// each day, the event they last agreed on and what both sides held then; and the calendar's sync
// token. The next sync plans from it, the file and the server (calendar_sync_plan.h).
//
// It is kept in an SQLite database of its own for each pair of errand file and calendar, in a folder
// the program names ($XDG_STATE_HOME/hibinowa/). Each confirmed operation is written in one
// transaction, so that a sync killed at any moment leaves the database as it was after the last
// whole operation: the next sync then finds the operation that was under way either recorded or not
// done, or done on the server and not recorded, and plans it again without a duplicate or a loss.

// One day as both sides last agreed on it.
struct SyncedDay {
    QString href;          // the event's resource on the server
    QString etag;          // its ETag when last seen
    QByteArray errandHash; // errandHash() of the day's errand in the file
    QByteArray eventHash;  // errandHash() of the errand the event meant (errandOfEvent); the same
                           // unless the event cannot hold the errand exactly (a time of its own,
                           // control characters)
    bool own = false;      // the UID is the program's own for the day (ownEventUid), not another client's
    bool operator==(const SyncedDay &) const = default;
};

// SHA-256 of the errand's UTF-8: how the state remembers an errand without keeping its text.
QByteArray errandHash(const QString &errand);

// The sync state of one errand file and one calendar, open for the life of the object. The object is
// used from the thread that made it (a Qt SQL connection's rule). Each recording member throws
// AppError("同期の記録 <path> に書き込めません\n<reason>") when the database refuses, and then has
// changed nothing.
class CalendarSyncState {
public:
    // Opens, or makes, the state of syncing `errandFilePath` with `calendarUrl` in `folder` (the folder
    // and any missing parent made with mode 0700, the database with 0600). Throws
    // AppError("同期の記録 <path> を開けません\n<reason>") when it cannot.
    CalendarSyncState(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl);
    ~CalendarSyncState();
    CalendarSyncState(const CalendarSyncState &) = delete;
    CalendarSyncState &operator=(const CalendarSyncState &) = delete;

    // The database of the pair in `folder`: "<SHA-256 of both, in hex>.sqlite", a name no text from
    // outside (a path, a URL) makes on its own.
    static QString databasePath(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl);

    // Deletes the pair's database (同期をやめる): the next sync with the calendar starts as the first.
    // For when no CalendarSyncState of the pair is open. Returns false when there was none; throws
    // AppError("同期の記録 <path> を消せません") when it stays.
    static bool forget(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl);

    QString path() const { return path_; }

    // Every synced day by its section ("YYYYMMDD"). Both reading members throw
    // AppError("同期の記録 <path> を読めません\n<reason>") when the database refuses.
    QMap<QString, SyncedDay> days() const;
    // The calendar's sync token of the last sync, empty before the first.
    QString syncToken() const;

    // A day both sides agree on now: after the server confirmed a put of its event, after the event's
    // errand was written into the file, or when both already held the same.
    void recordDay(const QString &section, const SyncedDay &day);
    // A day neither side holds any more: after the server confirmed the delete of its event, after the
    // errand of an event deleted elsewhere was emptied, or when both had lost it.
    void recordDayGone(const QString &section);
    // The changes fetched from the server (section → the day agreed, or nullopt for a day gone) after
    // the file took them, with the sync token that the server gave with them, together.
    void recordFetched(const QMap<QString, std::optional<SyncedDay>> &changes, const QString &syncToken);
    // The calendar's sync token, after every change it stands for is recorded.
    void recordSyncToken(const QString &syncToken);

private:
    void record(const QMap<QString, std::optional<SyncedDay>> &changes, const std::optional<QString> &syncToken);

    QString path_;
    QString connectionName_;
};
