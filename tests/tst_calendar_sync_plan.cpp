/*
 * Runs planSync() once per table row and compares the plan it returns, meaning its actions,
 * conflicts, count of recurring events left alone and question, with what the row expects. Small
 * builders make the inputs, keyed by day section or by href, and the expected actions. plan_data()
 * combines them into rows, and plan() fetches a row's values by column name. The inputs are plain
 * values, so no server and no errand file is involved. Lists are compared in order, so a right
 * action in the wrong place fails its row.
 */
#include "sync/calendar_sync_plan.h"

#include <QTest>

// The three-way plan of a sync: for each outcome, the file, the server and the last agreement that
// lead to it; and the question a side that lost many days at once raises, at the limit and below it.
namespace {

using Kind = SyncAction::Kind;
using ConflictKind = SyncConflict::Kind;
using Errands = QMap<QString, QString>;
using Events = QMap<QString, ServerEvent>;
using State = QMap<QString, SyncedDay>;

// Sections are yyyyMMdd strings, so the key order of a QMap is also date order.
const QString day15 = u"20261215"_qs;
const QString day16 = u"20261216"_qs;

// The href is not part of the event here: it is the key under which a row stores the event. `own`
// is false in the rows where the event came from another client.
ServerEvent eventOn(const QString &section, const QString &etag, const QString &errand, bool own = true)
{
    return {etag, section, errand, own, false};
}

// A recurring event has neither section nor errand, so it belongs to no day; the last flag tells
// it from what eventOn() makes.
ServerEvent series(const QString &etag)
{
    return {etag, {}, {}, false, true};
}

// A day as last agreed: the file held `errand` and the event meant `eventErrand` (the same unless
// the event could not hold it exactly).
SyncedDay synced(const QString &href, const QString &etag, const QString &errand, bool own = true,
                 std::optional<QString> eventErrand = std::nullopt)
{
    // One hash per side lets each side be compared with what it held itself. With "11:00 会議" in
    // the file and "10:00 11:00 会議" meant by the event the hashes differ, although neither side
    // has changed since.
    return {href, etag, errandHash(errand), errandHash(eventErrand.value_or(errand)), own};
}

// An event still to be created has no href, ETag or text on the server, so these stay empty and
// `own` is false.
SyncAction put(const QString &section, const QString &errand)
{
    return {Kind::PutNew, section, errand, {}, {}, {}, false};
}

// An action on the event at `href`, which means `eventErrand`, on a day whose file holds `errand`.
SyncAction onEvent(Kind kind, const QString &section, const QString &errand, const QString &href, const QString &etag,
                   const QString &eventErrand, bool own = true)
{
    // `errand` is the text the file holds now, for WriteErrand too, where `eventErrand` is the new
    // text: "歯医者" and "歯医者 17時" in the row of an event changed elsewhere.
    return {kind, section, errand, href, etag, eventErrand, own};
}

// For the kinds that touch no event: EmptyErrand carries the text the file still holds, ForgetDay
// an empty one.
SyncAction onDay(Kind kind, const QString &section, const QString &errand = {})
{
    return {kind, section, errand, {}, {}, {}, false};
}

// `count` synced days from 2026-12-01 on, each with its own event /e/<n>.ics holding "用事<n>".
struct ManyDays {
    // errands and state are keyed by section, events by href; the href inside a state entry joins
    // them.
    Errands errands;
    Events events;
    State state;
};

// The three maps agree with each other, so a row makes a loss by leaving one out or removing a
// key. Ten days run from 20261201 to 20261210.
ManyDays manySyncedDays(int count)
{
    ManyDays days;
    for (int n = 0; n < count; ++n) {
        const QString section = QDate(2026, 12, 1).addDays(n).toString(u"yyyyMMdd"_qs);
        const QString href = u"/e/%1.ics"_qs.arg(n);
        const QString errand = u"用事%1"_qs.arg(n);
        days.errands.insert(section, errand);
        days.events.insert(href, eventOn(section, u"e1"_qs, errand));
        days.state.insert(section, synced(href, u"e1"_qs, errand));
    }
    return days;
}

// The actions expected when one side lost all the synced days, in the order of the state's keys
// and so by date. EmptyErrand carries the file's text; another kind carries the event's data and
// an empty errand, because there the file is the side that lost the day.
QList<SyncAction> eachDay(const ManyDays &days, Kind kind)
{
    QList<SyncAction> actions;
    for (auto synced = days.state.cbegin(); synced != days.state.cend(); ++synced) {
        if (kind == Kind::EmptyErrand) {
            actions.append(onDay(kind, synced.key(), days.errands.value(synced.key())));
        } else {
            // operator[] on a const QMap returns a copy; binding it to a const reference keeps
            // that copy alive to the end of the block.
            const ServerEvent &event = days.events[synced->href];
            actions.append(onEvent(kind, synced.key(), {}, synced->href, event.etag, event.errand));
        }
    }
    return actions;
}

const char *kindName(Kind kind)
{
    // The enum's number is the index, so the names must stand in the order of the enumerators. A
    // kind added at the end without a name here would read past the array.
    static const char *const names[] = {"PutNew",      "Update",          "Delete",   "WriteErrand",
                                        "EmptyErrand", "RecordAgreement", "ForgetDay"};
    return names[int(kind)];
}

const char *kindName(ConflictKind kind)
{
    // Bound to the order of the conflict kinds in the same way.
    static const char *const names[] = {"TwoEvents", "DiffersAtFirstSync", "ChangedOnBothSides",
                                        "DeletedThereChangedHere"};
    return names[int(kind)];
}

} // namespace

Q_DECLARE_METATYPE(ManyDeletions)
Q_DECLARE_METATYPE(std::optional<VanishedDaysQuestion>)

// For the failure messages of QCOMPARE (found by argument-dependent lookup).
char *toString(const SyncAction &action)
{
    // The first arg() fills %1 to %6 in one pass and leaves %7 for `own`, printed as 1 or 0.
    // qstrdup() allocates with new[], which fits the delete[] Qt Test releases the text with.
    return qstrdup(QStringLiteral("%1 %2 [%3] href=%4 etag=%5 event=[%6] own=%7")
                       .arg(QLatin1StringView(kindName(action.kind)), action.section, action.errand, action.href,
                            action.etag, action.eventErrand)
                       .arg(action.own)
                       .toUtf8()
                       .constData());
}

char *toString(const SyncConflict &conflict)
{
    QStringList events;
    // A conflict over an event deleted on the server lists no events, and the text then ends after
    // the errand.
    for (const ConflictingEvent &event : conflict.events)
        events.append(u"%1/%2/[%3]"_qs.arg(event.href, event.etag, event.errand));
    return qstrdup(
        QStringLiteral("%1 %2 [%3] %4")
            .arg(QLatin1StringView(kindName(conflict.kind)), conflict.section, conflict.errand, events.join(u", "_qs))
            .toUtf8()
            .constData());
}

char *toString(const VanishedDaysQuestion &question)
{
    return qstrdup(QByteArray(question.side == VanishedDaysQuestion::Side::Server ? "server" : "file") + " lost " +
                   QByteArray::number(question.days));
}

// Qt Test finds plan_data() by its name and calls plan() once for each row it adds.
class CalendarSyncPlanTest : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
};

void CalendarSyncPlanTest::plan_data()
{
    QTest::addColumn<Errands>("errands");
    QTest::addColumn<Events>("events");
    QTest::addColumn<State>("state");
    QTest::addColumn<ManyDeletions>("manyDeletions");
    QTest::addColumn<QList<SyncAction>>("actions");
    QTest::addColumn<QList<SyncConflict>>("conflicts");
    QTest::addColumn<int>("recurringLeftAlone");
    QTest::addColumn<std::optional<VanishedDaysQuestion>>("question");
    // The defaults stand for the plain case: no conflict, no recurring event, no question, and a
    // sync that may ask. Values must be streamed in the order of the addColumn() calls, which is
    // not the order of the parameters: manyDeletions is the last parameter but the fourth column.
    const auto row = [](const QByteArray &name, const Errands &errands, const Events &events, const State &state,
                        const QList<SyncAction> &actions, const QList<SyncConflict> &conflicts = {}, int recurring = 0,
                        std::optional<VanishedDaysQuestion> question = std::nullopt,
                        ManyDeletions manyDeletions = ManyDeletions::Ask) {
        QTest::newRow(name.constData()) << errands << events << state << manyDeletions << actions << conflicts
                                        << recurring << question;
    };
    const QString h = u"/cal/20261215@hibinowa.ics"_qs;
    const QString other = u"/cal/phone-1.ics"_qs;
    // Matches what synced(h, "e1", "歯医者") records, so in a row with both the server side has not
    // moved.
    const ServerEvent a1 = eventOn(day15, u"e1"_qs, u"歯医者"_qs);

    // What one side did since the last sync goes to the other.
    row("a new errand is put", {{day15, u"歯医者"_qs}}, {}, {}, {put(day15, u"歯医者"_qs)});
    row("a changed errand updates its event", {{day15, u"歯医者 16時"_qs}}, {{h, a1}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::Update, day15, u"歯医者 16時"_qs, h, u"e1"_qs, u"歯医者"_qs)});
    row("another client's event is updated as its own", {{day15, u"会議室A"_qs}},
        {{other, eventOn(day15, u"e7"_qs, u"会議"_qs, false)}}, {{day15, synced(other, u"e7"_qs, u"会議"_qs, false)}},
        {onEvent(Kind::Update, day15, u"会議室A"_qs, other, u"e7"_qs, u"会議"_qs, false)});
    // An errand saved empty is simply missing from the file's map. Only the entry in the state
    // tells such a day from one that never had an errand.
    row("an errand saved empty deletes its event", {}, {{h, a1}}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::Delete, day15, {}, h, u"e1"_qs, u"歯医者"_qs)});
    // The file still matches its hash, so the newer text of the server can replace it without a
    // question.
    row("an event changed elsewhere is written", {{day15, u"歯医者"_qs}},
        {{h, eventOn(day15, u"e2"_qs, u"歯医者 17時"_qs)}}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::WriteErrand, day15, u"歯医者"_qs, h, u"e2"_qs, u"歯医者 17時"_qs)});
    row("an event deleted elsewhere empties the unchanged errand", {{day15, u"歯医者"_qs}}, {},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}}, {onDay(Kind::EmptyErrand, day15, u"歯医者"_qs)});
    row("a day both deleted is forgotten", {}, {}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onDay(Kind::ForgetDay, day15)});
    // The event counts for the day it is on now, not for the day its href was recorded under:
    // day15 looks deleted on the server and day16 looks new.
    row("an event moved to another day", {{day15, u"歯医者"_qs}}, {{h, eventOn(day16, u"e2"_qs, u"歯医者"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onDay(Kind::EmptyErrand, day15, u"歯医者"_qs),
         onEvent(Kind::WriteErrand, day16, {}, h, u"e2"_qs, u"歯医者"_qs)});

    // Both sides equal: recorded, nothing sent.
    row("nothing changed", {{day15, u"歯医者"_qs}}, {{h, a1}}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}}, {});
    // The text decides, not the ETag: e2 in place of e1 with the same errand changes neither side
    // and only renews the record.
    row("only the ETag changed", {{day15, u"歯医者"_qs}}, {{h, eventOn(day15, u"e2"_qs, u"歯医者"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::RecordAgreement, day15, u"歯医者"_qs, h, u"e2"_qs, u"歯医者"_qs)});
    // The recorded href is gone, but the day still has an event with the same text, so this is no
    // deletion. The record takes over the new href, its ETag and its `own`, here false.
    row("the same errand under a new href", {{day15, u"歯医者"_qs}},
        {{other, eventOn(day15, u"x1"_qs, u"歯医者"_qs, false)}}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::RecordAgreement, day15, u"歯医者"_qs, other, u"x1"_qs, u"歯医者"_qs, false)});
    row("the same errand at the first sync", {{day15, u"歯医者"_qs}}, {{h, a1}}, {},
        {onEvent(Kind::RecordAgreement, day15, u"歯医者"_qs, h, u"e1"_qs, u"歯医者"_qs)});
    // Both sides differ from the agreement but not from each other, so there is nothing to ask.
    row("both changed to the same", {{day15, u"歯医者 16時"_qs}}, {{h, eventOn(day15, u"e2"_qs, u"歯医者 16時"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {onEvent(Kind::RecordAgreement, day15, u"歯医者 16時"_qs, h, u"e2"_qs, u"歯医者 16時"_qs)});
    row("an event that holds the errand otherwise, unchanged", {{day15, u"11:00 会議"_qs}},
        {{other, eventOn(day15, u"e7"_qs, u"10:00 11:00 会議"_qs, false)}},
        {{day15, synced(other, u"e7"_qs, u"11:00 会議"_qs, false, u"10:00 11:00 会議"_qs)}}, {});
    // Only the file moved, from 11:00 to 12:00. The event still matches its own hash, so the
    // result is an update and not a conflict.
    row("an event that holds the errand otherwise, changed here", {{day15, u"12:00 会議"_qs}},
        {{other, eventOn(day15, u"e7"_qs, u"10:00 11:00 会議"_qs, false)}},
        {{day15, synced(other, u"e7"_qs, u"11:00 会議"_qs, false, u"10:00 11:00 会議"_qs)}},
        {onEvent(Kind::Update, day15, u"12:00 会議"_qs, other, u"e7"_qs, u"10:00 11:00 会議"_qs, false)});

    // The first sync of a day.
    row("an event on a day without an errand is written", {}, {{other, eventOn(day15, u"x1"_qs, u"会議"_qs, false)}},
        {}, {onEvent(Kind::WriteErrand, day15, {}, other, u"x1"_qs, u"会議"_qs, false)});
    // Without an earlier agreement nothing shows which of the two texts is the newer one, so
    // neither side is overwritten.
    row("an event on a day with another errand asks", {{day15, u"歯医者"_qs}},
        {{other, eventOn(day15, u"x1"_qs, u"会議"_qs, false)}}, {}, {},
        {{ConflictKind::DiffersAtFirstSync, day15, u"歯医者"_qs, {{other, u"x1"_qs, u"会議"_qs}}}});

    // Conflicts for the user.
    row("two events on one day", {{day15, u"歯医者"_qs}},
        {{h, a1}, {other, eventOn(day15, u"x1"_qs, u"会議"_qs, false)}}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {},
        {{ConflictKind::TwoEvents, day15, u"歯医者"_qs, {{h, u"e1"_qs, u"歯医者"_qs}, {other, u"x1"_qs, u"会議"_qs}}}});
    row("changed on both sides", {{day15, u"歯医者 16時"_qs}}, {{h, eventOn(day15, u"e2"_qs, u"歯医者 17時"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}}, {},
        {{ConflictKind::ChangedOnBothSides, day15, u"歯医者 16時"_qs, {{h, u"e2"_qs, u"歯医者 17時"_qs}}}});
    // Clearing a day is a change like another. Had the event kept its agreed text, the same empty
    // day would give a Delete.
    row("saved empty here, changed there", {}, {{h, eventOn(day15, u"e2"_qs, u"歯医者 17時"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}}, {},
        {{ConflictKind::ChangedOnBothSides, day15, {}, {{h, u"e2"_qs, u"歯医者 17時"_qs}}}});
    // No event is left to list, so the conflict holds only the file's text. An unchanged errand
    // would be emptied instead.
    row("deleted there, changed here", {{day15, u"歯医者 16時"_qs}}, {}, {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}},
        {}, {{ConflictKind::DeletedThereChangedHere, day15, u"歯医者 16時"_qs, {}}});

    // Series from elsewhere.
    row("series are counted and left alone", {{day15, u"歯医者"_qs}},
        {{u"/cal/trash.ics"_qs, series(u"s1"_qs)}, {u"/cal/birthday.ics"_qs, series(u"s2"_qs)}}, {},
        {put(day15, u"歯医者"_qs)}, {}, 2);
    // The recorded href still exists, but as a series without a day. If that were taken for a
    // deletion, the changed errand would raise DeletedThereChangedHere as in the row above;
    // expected are no action, no conflict and a count of 1.
    row("a synced event made a series leaves its day alone", {{day15, u"歯医者 16時"_qs}}, {{h, series(u"e2"_qs)}},
        {{day15, synced(h, u"e1"_qs, u"歯医者"_qs)}}, {}, {}, 1);

    // An empty side asks from ten days on.
    using Side = VanishedDaysQuestion::Side;
    // Nine is the last count that goes through and ten the first that asks. The expectations
    // follow vanishedDaysToAsk but the counts are fixed, so a new limit needs new counts to test
    // its edge.
    for (const int count : {9, 10}) {
        const ManyDays days = manySyncedDays(count);
        const std::optional<VanishedDaysQuestion> serverAsks =
            count < vanishedDaysToAsk ? std::nullopt : std::optional(VanishedDaysQuestion{Side::Server, count});
        const std::optional<VanishedDaysQuestion> fileAsks =
            count < vanishedDaysToAsk ? std::nullopt : std::optional(VanishedDaysQuestion{Side::File, count});
        const QList<SyncAction> emptyErrands = eachDay(days, Kind::EmptyErrand);
        const QList<SyncAction> deletes = eachDay(days, Kind::Delete);
        const QByteArray n = QByteArray::number(count);

        // Question and actions exclude each other here: at ten the list is empty and the question
        // names the server, at nine each day is emptied and nothing is asked.
        row("the server answers empty, " + n + " synced days", days.errands, {}, days.state,
            serverAsks ? QList<SyncAction>() : emptyErrands, {}, 0, serverAsks);
        // A series does not stand in for the lost days: the server is still asked about, and the
        // series only raises the count to 1.
        row("the server holds only a series, " + n + " synced days", days.errands,
            {{u"/cal/trash.ics"_qs, series(u"s1"_qs)}}, days.state, serverAsks ? QList<SyncAction>() : emptyErrands, {},
            1, serverAsks);
        // Allowed gives the full list of actions at ten days as well, without a question.
        row("the server answers empty, " + n + " synced days, allowed", days.errands, {}, days.state, emptyErrands, {},
            0, std::nullopt, ManyDeletions::Allowed);
        row("the file lost " + n + " synced days", {}, days.events, days.state,
            fileAsks ? QList<SyncAction>() : deletes, {}, 0, fileAsks);
        row("the file lost " + n + " synced days, allowed", {}, days.events, days.state, deletes, {}, 0, std::nullopt,
            ManyDeletions::Allowed);
    }
    {
        // The other days go on while the lost ones wait for the answer.
        const ManyDays days = manySyncedDays(10);
        // 20270101 lies outside the synced days, which end at 20261210, so it is put while the ten
        // lost days give only the question.
        row("the file lost ten days and holds a new one", {{u"20270101"_qs, u"新年会"_qs}}, days.events, days.state,
            {put(u"20270101"_qs, u"新年会"_qs)}, {}, 0, VanishedDaysQuestion{Side::File, 10});
        Errands nineLeft = days.errands;
        nineLeft.remove(nineLeft.firstKey());
        row("the file lost one day of ten", nineLeft, days.events, days.state, {eachDay(days, Kind::Delete).first()});
        Events nineEvents = days.events;
        // The smallest href, /e/0.ics, belongs to the earliest day, 20261201, so first() of the
        // expected actions is the action for that same day.
        nineEvents.remove(nineEvents.firstKey());
        row("the server lost one day of ten", days.errands, nineEvents, days.state,
            {eachDay(days, Kind::EmptyErrand).first()});
    }
}

void CalendarSyncPlanTest::plan()
{
    // QFETCH finds a column by name and requires the type given to addColumn(), so the two must
    // change together.
    QFETCH(Errands, errands);
    QFETCH(Events, events);
    QFETCH(State, state);
    QFETCH(ManyDeletions, manyDeletions);
    QFETCH(QList<SyncAction>, actions);
    QFETCH(QList<SyncConflict>, conflicts);
    QFETCH(int, recurringLeftAlone);
    QFETCH(std::optional<VanishedDaysQuestion>, question);

    const SyncPlan plan = planSync(errands, events, state, manyDeletions);
    // QCOMPARE returns from the function at the first mismatch, so a wrong action hides
    // differences in the values below.
    QCOMPARE(plan.actions, actions);
    QCOMPARE(plan.conflicts, conflicts);
    QCOMPARE(plan.recurringLeftAlone, recurringLeftAlone);
    QCOMPARE(plan.question, question);
}

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CalendarSyncPlanTest)
#include "tst_calendar_sync_plan.moc"
