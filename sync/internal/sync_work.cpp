/*
 * Translates sync plans and the user's conflict choices into file writes and server steps.
 * workOfPlan() passes each action to addAction(), and addResolution() adds one conflict's outcome
 * to the same SyncWork; both build their steps with the same helpers. Where a result depends on
 * the errand file being saved, it goes into agreedBySave or afterSave instead of steps, so that
 * the state and the server do not run ahead of the file. The order of a day's steps matters,
 * because they are carried out as listed.
 */
#include "sync/internal/sync_work.h"

#include "sync/calendar_event.h"
#include "sync/conflict_copy_plan.h"

#include <QDate>

namespace {

QDate dayOf(const QString &section)
{
    // "20260105" gives 5 January 2026; text that is no such date gives an invalid QDate.
    return QDate::fromString(section, QStringLiteral("yyyyMMdd"));
}

ServerStep newEvent(const QString &section, const QString &errand, const QDateTime &stamp)
{
    // href and etag stay empty, which is what marks the Put as a new event: the run then picks an
    // address and requires that nothing is stored there.
    ServerStep step;
    step.kind = ServerStep::Kind::Put;
    step.section = section;
    step.event = eventOfErrand(dayOf(section), errand, stamp);
    step.fileErrand = errand;
    step.own = true;
    return step;
}

// The event at `href` made to hold `errand`, keeping everything else the event has; nullopt when its
// bytes were not read or no longer read as one day's event.
std::optional<ServerStep> changedEvent(const QString &section, const QString &href, const QString &etag,
                                       const QString &errand, bool own, const QMap<QString, QByteArray> &fetched)
{
    const auto bytes = fetched.constFind(href);
    if (bytes == fetched.cend())
        return std::nullopt;
    const std::optional<QByteArray> changed = updatedEvent(*bytes, errand);
    if (!changed)
        return std::nullopt;
    ServerStep step;
    step.kind = ServerStep::Kind::Put;
    step.section = section;
    step.href = href;
    step.etag = etag;
    step.event = *changed;
    // The file holds this errand already, or will by the time the step runs, as addResolution()
    // defers the step when the file must change first.
    step.fileErrand = errand;
    step.own = own;
    return step;
}

ServerStep deletion(const QString &section, const QString &href, const QString &etag, bool recordsDay)
{
    ServerStep step;
    step.kind = ServerStep::Kind::Delete;
    step.section = section;
    step.href = href;
    step.etag = etag;
    step.recordsDay = recordsDay;
    return step;
}

ServerStep agreement(const QString &section, const QString &href, const QString &etag, const QString &fileErrand,
                     const QString &eventErrand, bool own)
{
    // The two errands are kept apart because the state stores a hash for each side.
    ServerStep step;
    step.kind = ServerStep::Kind::Record;
    step.section = section;
    step.href = href;
    step.etag = etag;
    step.fileErrand = fileErrand;
    step.eventErrand = eventErrand;
    step.own = own;
    return step;
}

ServerStep forgetting(const QString &section)
{
    ServerStep step;
    step.kind = ServerStep::Kind::Forget;
    step.section = section;
    return step;
}

void writeIntoFile(SyncWork &work, const SyncAction &action, const QString &errand)
{
    // Both maps get the same key, so each write keeps beside it the errand it was planned against.
    work.fileWrites.insert(action.section, errand);
    work.fileSeen.insert(action.section, action.errand);
}

// The event's errand into the file, and the day agreed with the save.
void writeEventErrand(SyncWork &work, const SyncAction &action)
{
    writeIntoFile(work, action, action.eventErrand);
    // After the save the file holds the event's errand, so both hashes come from that text. The
    // event itself is untouched and keeps its href and etag.
    work.agreedBySave.insert(action.section, SyncedDay{action.href, action.etag, errandHash(action.eventErrand),
                                                       errandHash(action.eventErrand), action.own});
}

void addAction(SyncWork &work, const SyncAction &action, const QMap<QString, QByteArray> &fetched,
               const QDateTime &stamp, VanishedDays vanished)
{
    using Kind = SyncAction::Kind;
    // Asked takes the same branches as CopyLoss here, so leaving the vanished days out while the
    // question is open is up to the plan.
    const bool putBack = vanished == VanishedDays::PutBack;
    switch (action.kind) {
    case Kind::PutNew:
        work.steps.append(newEvent(action.section, action.errand, stamp));
        break;
    case Kind::Update:
        // An event that was not read, or cannot be changed, only raises the count; the other days'
        // work still goes ahead.
        if (const auto step =
                changedEvent(action.section, action.href, action.etag, action.errand, action.own, fetched))
            work.steps.append(*step);
        else
            ++work.daysLeft;
        break;
    case Kind::Delete:
        if (putBack)
            writeEventErrand(work, action);
        else
            work.steps.append(deletion(action.section, action.href, action.etag, true));
        break;
    case Kind::WriteErrand:
        writeEventErrand(work, action);
        break;
    case Kind::EmptyErrand:
        // The event is gone from the server, so putting it back means a new event at a fresh
        // address, not a Put to the old href.
        if (putBack) {
            work.steps.append(newEvent(action.section, action.errand, stamp));
        } else {
            writeIntoFile(work, action, QString());
            // After this save neither side has the day, so there is no SyncedDay to store.
            work.agreedBySave.insert(action.section, std::nullopt);
        }
        break;
    case Kind::RecordAgreement:
        work.steps.append(
            agreement(action.section, action.href, action.etag, action.errand, action.eventErrand, action.own));
        break;
    case Kind::ForgetDay:
        work.steps.append(forgetting(action.section));
        break;
    }
}

} // namespace

SyncWork workOfPlan(const SyncPlan &plan, const QMap<QString, QByteArray> &fetched, const QDateTime &stamp,
                    VanishedDays vanished)
{
    SyncWork work;
    for (const SyncAction &action : plan.actions)
        addAction(work, action, fetched, stamp, vanished);
    return work;
}

QString resolvedErrand(const SyncConflict &conflict, ConflictChoice choice)
{
    QStringList parts;
    if (choice != ConflictChoice::TakeCopy)
        parts << conflict.errand;
    if (choice != ConflictChoice::KeepThis) {
        for (const ConflictingEvent &event : conflict.events)
            parts << event.errand;
    }
    // Empty errands go first, so that they add no separators and an empty joined below can only
    // mean the first part. KeepBoth with "A" in the file and events "B" and "" leaves "A" and "B".
    parts.removeAll(QString());
    QString joined;
    for (const QString &part : parts)
        joined = joined.isEmpty() ? part : bothErrands(joined, part);
    return joined;
}

bool addResolution(SyncWork &work, const SyncConflict &conflict, ConflictChoice choice,
                   const QMap<QString, QByteArray> &fetched, const QMap<QString, bool> &own, const QDateTime &stamp)
{
    const QString errand = resolvedErrand(conflict, choice);
    // Collected here and handed to work only at the end, so that returning false leaves work
    // unchanged.
    QList<ServerStep> steps;
    QList<ConflictingEvent> others = conflict.events;
    if (errand.isEmpty()) {
        // These deletions do not record the day; the single Forget after them does, once the last
        // event is gone.
        for (const ConflictingEvent &event : others)
            steps.append(deletion(conflict.section, event.href, event.etag, false));
        steps.append(forgetting(conflict.section));
    } else if (others.isEmpty()) {
        steps.append(newEvent(conflict.section, errand, stamp));
    } else {
        // The first event keeps its address and takes the resolved errand; the rest are surplus.
        const ConflictingEvent kept = others.takeFirst();
        // An href missing from the map counts as not the program's own.
        const bool keptOwn = own.value(kept.href);
        // The event already holds the text, so recording the agreement is enough and no request is
        // made.
        if (kept.errand == errand) {
            steps.append(agreement(conflict.section, kept.href, kept.etag, errand, errand, keptOwn));
        } else {
            const auto changed = changedEvent(conflict.section, kept.href, kept.etag, errand, keptOwn, fetched);
            if (!changed)
                return false;
            steps.append(*changed);
        }
        // The day's other events go once the kept one holds everything.
        for (const ConflictingEvent &event : others)
            steps.append(deletion(conflict.section, event.href, event.etag, false));
    }
    // If the file already has the errand, the steps need no save. With "A" in the file and an
    // event "B", KeepThis changes the event at once, while TakeCopy first writes "B" into the file
    // and records the agreement after the save.
    if (errand == conflict.errand) {
        work.steps.append(steps);
    } else {
        work.fileWrites.insert(conflict.section, errand);
        work.fileSeen.insert(conflict.section, conflict.errand);
        work.afterSave.append(steps);
    }
    return true;
}
