#pragma once

#include "sync/calendar_sync_plan.h"
#include "sync/conflict_copy_plan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// A plan turned into what the engine does: one save of the errand file, then requests to the server
// one at a time. Plain values, no I/O, so that what a plan, a conflict's choice or a restore asks for
// can be read (and tested) apart from the network.

// One request to the server, or a day recorded in the state with no request at all.
struct ServerStep {
    enum class Kind {
        Put,    // store `event`: new (If-None-Match: *) when `href` is empty, else replacing `etag`
        Delete, // delete `href` if still at `etag`
        Record, // record the day as agreed at `href`, `etag` (no request)
        Forget, // record the day as gone from both sides (no request)
    };
    Kind kind = Kind::Put;
    QString section;
    QString href;
    QString etag;
    QByteArray event;       // Put
    QString fileErrand;     // Put, Record: the day's errand in the file once the step is done
    QString eventErrand;    // Record: the errand the event means
    bool own = false;       // Put, Record: the event's UID is the program's own for the day
    bool recordsDay = true; // Delete: the day is recorded gone at once (false for a day's second event)
    bool operator==(const ServerStep &) const = default;
};

struct SyncWork {
    // The one save of the file: section → errand to write, and what the plan saw there.
    QMap<QString, QString> fileWrites;
    QMap<QString, QString> fileSeen;
    // Recorded together with the save, once it is taken.
    QMap<QString, std::optional<SyncedDay>> agreedBySave;
    // Steps that only make sense once the save is taken (a conflict's choice written into the file).
    QList<ServerStep> afterSave;
    // Steps that stand on their own.
    QList<ServerStep> steps;
    // Days planned but left for a later sync (an event that can no longer be read as one day).
    int daysLeft = 0;
};

// How the engine answers the days a side lost (VanishedDaysQuestion), once the user said so.
enum class VanishedDays {
    Asked,    // not answered: the plan asks and they stay as they are
    CopyLoss, // the plan's deletions are carried out
    PutBack,  // nothing is deleted: events deleted there are put back, errands emptied here are rewritten
};

// The work of `plan` for the events read now (`fetched`: href → the iCalendar bytes read in this sync;
// an Update needs its event's bytes, and a day whose bytes are missing is left). With PutBack, a
// Delete becomes the event's errand written back into the file and an EmptyErrand a new event of the
// file's errand. `stamp`: the DTSTAMP of new events.
SyncWork workOfPlan(const SyncPlan &plan, const QMap<QString, QByteArray> &fetched, const QDateTime &stamp,
                    VanishedDays vanished);

// The errand both sides hold once `choice` is carried out for `conflict`: KeepThis the file's,
// TakeCopy the events' errands joined by an empty line, KeepBoth the file's and those, joined so.
QString resolvedErrand(const SyncConflict &conflict, ConflictChoice choice);

// Adds to `work` what makes both sides hold resolvedErrand(): the file written when it differs, the
// day's first event made to hold it (put new when there is none), every other event deleted, or all
// deleted when it is empty. `own`: href → whether that event is the program's own. Returns false,
// adding nothing, when an event to change was not read in this sync (`fetched`).
bool addResolution(SyncWork &work, const SyncConflict &conflict, ConflictChoice choice,
                   const QMap<QString, QByteArray> &fetched, const QMap<QString, bool> &own, const QDateTime &stamp);
