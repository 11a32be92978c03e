#include "sync/calendar_sync_plan.h"

#include <QSet>
#include <QStringList>

namespace {

struct DayEvent {
    QString href;
    ServerEvent event;
};

// Everything known of one day.
struct Day {
    QString section;
    QString errand; // the file's, empty for none
    QList<DayEvent> events;
    std::optional<SyncedDay> synced;
};

SyncAction action(SyncAction::Kind kind, const Day &day)
{
    return {kind, day.section, day.errand, {}, {}, {}, false};
}

SyncAction action(SyncAction::Kind kind, const Day &day, const DayEvent &event)
{
    return {kind, day.section, day.errand, event.href, event.event.etag, event.event.errand, event.event.own};
}

SyncConflict conflict(SyncConflict::Kind kind, const Day &day)
{
    SyncConflict conflict{kind, day.section, day.errand, {}};
    for (const DayEvent &event : day.events)
        conflict.events.append({event.href, event.event.etag, event.event.errand});
    return conflict;
}

// The day with one event that the state had recorded before.
void planSyncedDay(const Day &day, const DayEvent &event, const SyncedDay &synced, SyncPlan &plan)
{
    using Kind = SyncAction::Kind;
    const bool fileChanged = errandHash(day.errand) != synced.errandHash;
    const bool eventChanged = errandHash(event.event.errand) != synced.eventHash;
    if (fileChanged && eventChanged)
        plan.conflicts.append(conflict(SyncConflict::Kind::ChangedOnBothSides, day));
    else if (fileChanged)
        plan.actions.append(action(day.errand.isEmpty() ? Kind::Delete : Kind::Update, day, event));
    else if (eventChanged)
        plan.actions.append(action(Kind::WriteErrand, day, event));
    else if (event.href != synced.href || event.event.etag != synced.etag || event.event.own != synced.own)
        plan.actions.append(action(Kind::RecordAgreement, day, event));
}

void planDayWithOneEvent(const Day &day, SyncPlan &plan)
{
    const DayEvent &event = day.events.first();
    if (day.errand == event.event.errand) {
        const SyncedDay agreed{event.href, event.event.etag, errandHash(day.errand), errandHash(event.event.errand),
                               event.event.own};
        if (day.synced != agreed)
            plan.actions.append(action(SyncAction::Kind::RecordAgreement, day, event));
    } else if (day.synced) {
        planSyncedDay(day, event, *day.synced, plan);
    } else if (day.errand.isEmpty()) {
        plan.actions.append(action(SyncAction::Kind::WriteErrand, day, event));
    } else {
        plan.conflicts.append(conflict(SyncConflict::Kind::DiffersAtFirstSync, day));
    }
}

void planDayWithoutEvents(const Day &day, SyncPlan &plan)
{
    if (!day.synced)
        plan.actions.append(action(SyncAction::Kind::PutNew, day));
    else if (day.errand.isEmpty())
        plan.actions.append(action(SyncAction::Kind::ForgetDay, day));
    else if (errandHash(day.errand) == day.synced->errandHash)
        plan.actions.append(action(SyncAction::Kind::EmptyErrand, day));
    else
        plan.conflicts.append(conflict(SyncConflict::Kind::DeletedThereChangedHere, day));
}

void planDay(const Day &day, SyncPlan &plan)
{
    if (day.events.size() > 1)
        plan.conflicts.append(conflict(SyncConflict::Kind::TwoEvents, day));
    else if (day.events.size() == 1)
        planDayWithOneEvent(day, plan);
    else
        planDayWithoutEvents(day, plan);
}

// Every day any side knows, in order, with what each side knows of it.
QList<Day> daysOf(const QMap<QString, QString> &errands, const QMap<QString, DayEvent> &singleEvents,
                  const QMap<QString, SyncedDay> &state)
{
    QMap<QString, Day> days;
    for (auto errand = errands.cbegin(); errand != errands.cend(); ++errand)
        days[errand.key()].errand = errand.value();
    for (const DayEvent &event : singleEvents)
        days[event.event.section].events.append(event);
    for (auto synced = state.cbegin(); synced != state.cend(); ++synced)
        days[synced.key()].synced = synced.value();
    for (auto day = days.begin(); day != days.end(); ++day)
        day->section = day.key();
    return days.values();
}

// The synced days whose events lost on the server or errands lost in the file make the plan ask,
// and which those are.
struct VanishedDays {
    std::optional<VanishedDaysQuestion> question;
    QSet<QString> sections;
};

VanishedDays vanishedDays(const QList<Day> &days, bool serverHoldsNoDays)
{
    VanishedDays vanished;
    for (const Day &day : days) {
        if (!day.synced)
            continue;
        if (serverHoldsNoDays || (day.errand.isEmpty() && !day.events.isEmpty()))
            vanished.sections.insert(day.section);
    }
    if (vanished.sections.size() < vanishedDaysToAsk)
        return {};
    using Side = VanishedDaysQuestion::Side;
    vanished.question =
        VanishedDaysQuestion{serverHoldsNoDays ? Side::Server : Side::File, int(vanished.sections.size())};
    return vanished;
}

} // namespace

SyncPlan planSync(const QMap<QString, QString> &errands, const QMap<QString, ServerEvent> &events,
                  const QMap<QString, SyncedDay> &state, ManyDeletions manyDeletions)
{
    SyncPlan plan;
    QMap<QString, DayEvent> singleEvents;
    QSet<QString> seriesHrefs;
    for (auto event = events.cbegin(); event != events.cend(); ++event) {
        if (event->recurring)
            seriesHrefs.insert(event.key());
        else
            singleEvents.insert(event.key(), {event.key(), event.value()});
    }
    plan.recurringLeftAlone = int(seriesHrefs.size());

    QList<Day> days = daysOf(errands, singleEvents, state);
    // A day whose synced event has become a series is no day's errand now, nor deleted.
    days.removeIf([&](const Day &day) { return day.synced && seriesHrefs.contains(day.synced->href); });

    VanishedDays vanished;
    if (manyDeletions == ManyDeletions::Ask) {
        vanished = vanishedDays(days, singleEvents.isEmpty());
        plan.question = vanished.question;
    }
    for (const Day &day : days) {
        if (!vanished.sections.contains(day.section))
            planDay(day, plan);
    }
    return plan;
}
