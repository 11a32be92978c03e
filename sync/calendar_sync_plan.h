#pragma once

#include "sync/calendar_sync_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What one sync of the errand file with a calendar is to do, planned from three states — the file
// now, the server now, and both as they last agreed (calendar_sync_state.h) — as vdirsyncer plans.
// A change is a change of content: the errand and the errand an event means, judged by their hashes
// against the last agreement, never by times or ETags. A day changed on both sides is a conflict for
// the user, never a silent winner. The plan does no I/O; the program carries it out one action at a
// time and records each in the state once it is confirmed.

// An event on the server as the program reads it (errandOfEvent), by its href.
struct ServerEvent {
    QString etag;
    QString section; // the day of its start, "YYYYMMDD"
    QString errand;
    bool own = false;       // the UID is the program's own for that day (ownEventUid)
    bool recurring = false; // a series: no day's errand, and `section` and `errand` mean nothing
};

// One step of a sync. `errand` is always the file's errand of the day as the plan saw it (empty for
// none), `eventErrand` the errand the event at `href` means: a save into the file checks that the
// file still holds `errand` (ErrandStore::saveIfStill), and a recorded agreement keeps the hashes of
// both.
struct SyncAction {
    enum class Kind {
        PutNew,          // put a new event of `errand` for the day (If-None-Match: *)
        Update,          // make the event at `href` hold `errand` (updatedEvent, If-Match: `etag`)
        Delete,          // delete the event at `href` (If-Match: `etag`): the errand was saved empty
        WriteErrand,     // write `eventErrand` into the file: the event changed, the file did not
        EmptyErrand,     // empty the day's errand: its event was deleted elsewhere, the file kept it as it was
        RecordAgreement, // record the event at `href` for the day: both sides already hold the same
        ForgetDay,       // record the day as gone: neither side holds it any more
    };
    Kind kind = Kind::PutNew;
    QString section;
    QString errand;
    QString href;        // all but PutNew, EmptyErrand and ForgetDay: the day's event
    QString etag;        // its ETag as the server gave it now
    QString eventErrand; // the errand that event means
    bool own = false;    // whether that event is the program's own
    bool operator==(const SyncAction &) const = default;
};

struct ConflictingEvent {
    QString href;
    QString etag;
    QString errand;
    bool operator==(const ConflictingEvent &) const = default;
};

// A day the user decides; nothing is done to it until then.
struct SyncConflict {
    enum class Kind {
        TwoEvents,               // two or more events on the day
        DiffersAtFirstSync,      // never synced: the event's errand is not the file's
        ChangedOnBothSides,      // both changed since the last sync, to different errands (an errand
                                 // saved empty counts as a change)
        DeletedThereChangedHere, // the event was deleted elsewhere while the errand changed
    };
    Kind kind = Kind::TwoEvents;
    QString section;
    QString errand;                 // the file's, empty for none
    QList<ConflictingEvent> events; // the day's events now, none when deleted elsewhere
    bool operator==(const SyncConflict &) const = default;
};

// A side that lost many synced days at once: a wiped server, a wrong calendar, a file replaced by an
// empty or an old one — not that many deletions to copy. The plan asks instead.
struct VanishedDaysQuestion {
    enum class Side {
        Server, // the server answered no events (series aside)
        File,   // the file no longer holds days whose events are still there
    };
    Side side = Side::Server;
    int days = 0; // how many synced days the side lost
    bool operator==(const VanishedDaysQuestion &) const = default;
};

struct SyncPlan {
    QList<SyncAction> actions;     // by day
    QList<SyncConflict> conflicts; // by day
    int recurringLeftAlone = 0;    // series on the server, never synced
    std::optional<VanishedDaysQuestion> question;
};

// From how many lost days on one side the plan asks before copying the loss to the other.
inline constexpr int vanishedDaysToAsk = 10;

enum class ManyDeletions {
    Ask,     // the plan asks about vanishedDaysToAsk or more days lost on one side at once
    Allowed, // the user said that the loss is to be copied
};

// The plan of one sync of `errands` (section → errand, non-empty errands only) with `events` (href →
// event) from `state` (section → the day last agreed). For each day, with F the file's errand (empty
// for none) and E its events now:
//   - two or more events: TwoEvents.
//   - one event with F's errand: RecordAgreement, unless the state holds just that already.
//   - never synced: no event → PutNew; one event → WriteErrand where F is empty, else
//     DiffersAtFirstSync.
//   - synced, one event (whichever its href): F changed → Update (Delete for an empty F); the event
//     changed → WriteErrand; both → ChangedOnBothSides; neither → RecordAgreement where its href or
//     ETag is new.
//   - synced, no event: F empty → ForgetDay; F unchanged → EmptyErrand; F changed →
//     DeletedThereChangedHere.
// A series is left alone and counted; a synced day whose event has become one is left alone too (its
// errand stays, nothing is put). With ManyDeletions::Ask, when the server holds no events but series while
// the state knows vanishedDaysToAsk or more days, or the file lost that many days whose events are
// still on the server, those days get no action or conflict and the plan holds the question.
SyncPlan planSync(const QMap<QString, QString> &errands, const QMap<QString, ServerEvent> &events,
                  const QMap<QString, SyncedDay> &state, ManyDeletions manyDeletions = ManyDeletions::Ask);
