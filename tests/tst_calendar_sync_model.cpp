// A model test of the calendar sync: two machines (two errand files, each with its own engine and
// state) and a phone (another CalDAV client) edit, empty and delete a few days at random, and sync in
// random order against a real server, answering conflicts at random. After both machines sync last,
// all three hold the same days, and every text anyone wrote is either in the result, or was replaced by
// someone who had seen it, or was shown in a conflict the user answered. The seed of each run is printed;
// HIBINOWA_SYNC_MODEL_SEED=<n> replays one.

#include "caldav/caldav_client.h"
#include "caldav_servers.h"
#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "fixed_clock.h"
#include "sync/calendar_event.h"
#include "sync/calendar_sync.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

// Makes the enum a meta type, as the test table needs for its column of that type and for fetching
// it again.
Q_DECLARE_METATYPE(CalDavServer::Kind)

namespace {

constexpr int networkPatienceMs = 60'000;
// Three of the five kinds of step change something, so a history holds about 18 changes on four
// days, between four and five a day. With so few days the writers keep meeting on the same one.
constexpr int stepsPerHistory = 30;
const QStringList days{u"20250601"_qs, u"20250602"_qs, u"20250603"_qs, u"20250604"_qs};
// What separates the texts of an errand that holds several: "A-1", this, "B-2" is split into A-1
// and B-2 wherever the tests account for texts.
const QString emptyLine = u"\r\n\r\n"_qs;

QList<quint32> seeds()
{
    const QByteArray given = qgetenv("HIBINOWA_SYNC_MODEL_SEED");
    // A value that is not a number becomes 0, so the run then uses seed 0 alone.
    if (!given.isEmpty())
        return {given.toUInt()};
    return {1, 2, 3};
}

// One machine: its errand file and its engine, with a state of its own.
struct Machine {
    // Members are built in the order declared below, not in the order written here. The file and
    // the state folder have to come before the store and the engine that take their paths, and the
    // store before the engine.
    explicit Machine(const Clock &clock) : store(file.path()), engine(store, stateFolder.path(), clock) {}
    TestErrandFile file;
    QTemporaryDir stateFolder;
    ErrandStore store;
    CalendarSync engine;
    QString name;
};

// An event as the phone last read it. The etag goes along with a change or removal to say which
// version is meant, and the bytes are what updatedEvent puts the new text into.
struct PhoneEvent {
    QUrl href;
    QByteArray etag;
    QByteArray bytes;
    QString errand;
};

} // namespace

class TestCalendarSyncModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomHistoriesAgree_data();
    void randomHistoriesAgree();

private:
    CalDavServer &server(CalDavServer::Kind kind)
    {
        return kind == CalDavServer::Kind::Radicale ? *radicale_ : *xandikos_;
    }
    void edit(Machine &machine);
    void phoneEdit();
    // Syncs `machine`, answering every conflict at random until none is left; false when a sync failed.
    bool sync(Machine &machine);
    QMap<QString, QList<PhoneEvent>> phoneEventsByDay();
    // One counter serves all the writers, so no text occurs twice in a history: A-1, B-2, P-3. The
    // final check depends on this, as it looks for each text by its value alone.
    QString freshText(const QString &who) { return u"%1-%2"_qs.arg(who).arg(++written_); }
    // What `who` saw of the day before replacing it: those texts are not lost.
    void replaced(const QString &seen);

    std::unique_ptr<CalDavServer> radicale_;
    std::unique_ptr<CalDavServer> xandikos_;
    std::unique_ptr<CalDavClient> phone_;
    QUrl calendar_;
    // The source of every choice in a history. Adding, removing or moving a draw changes what each
    // seed does, so a seed noted earlier no longer replays the same steps.
    QRandomGenerator random_;
    int written_ = 0;
    // The books for the final check: each text in everWritten_ must turn up on the server, in
    // replaced_ or in answered_.
    QSet<QString> everWritten_;
    QSet<QString> replaced_;
    QSet<QString> answered_;
};

void TestCalendarSyncModel::initTestCase()
{
    radicale_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Radicale);
    QVERIFY2(radicale_->problem().isEmpty(), qPrintable(radicale_->problem()));
    xandikos_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Xandikos);
    QVERIFY2(xandikos_->problem().isEmpty(), qPrintable(xandikos_->problem()));
}

void TestCalendarSyncModel::cleanupTestCase()
{
    radicale_.reset();
    xandikos_.reset();
}

void TestCalendarSyncModel::randomHistoriesAgree_data()
{
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::addColumn<quint32>("seed");
    // Each seed runs against both servers, so the three default seeds make six rows.
    for (const quint32 seed : seeds()) {
        QTest::addRow("Radicale, seed %u", seed) << CalDavServer::Kind::Radicale << seed;
        QTest::addRow("Xandikos, seed %u", seed) << CalDavServer::Kind::Xandikos << seed;
    }
}

void TestCalendarSyncModel::replaced(const QString &seen)
{
    for (const QString &part : seen.split(emptyLine, Qt::SkipEmptyParts))
        replaced_.insert(part);
}

void TestCalendarSyncModel::edit(Machine &machine)
{
    const QString day = days[random_.bounded(int(days.size()))];
    // Has to come before the save. Read afterwards, the day would give the new text, which would
    // then count as replaced and could vanish unnoticed.
    replaced(machine.store.errandOf(day));
    // One edit in five empties the day. The empty text goes into everWritten_ as well, and the
    // final check skips it.
    const QString text = random_.bounded(5) == 0 ? QString() : freshText(machine.name);
    everWritten_.insert(text);
    machine.store.save(day, text);
}

// Reads the calendar in two requests, first the list of members and then their contents, and sorts
// the events by day. A day keeps all its events, so the final check can notice two on one day. The
// result is empty for an empty calendar and also when a request fails.
QMap<QString, QList<PhoneEvent>> TestCalendarSyncModel::phoneEventsByDay()
{
    QMap<QString, QList<PhoneEvent>> byDay;
    const auto members = awaitCalDav<QList<CalDavMember>>([&](auto done) { phone_->etags(calendar_, done); });
    if (!members || members->isEmpty())
        return byDay;
    QList<QUrl> hrefs;
    for (const CalDavMember &member : *members)
        hrefs << member.href;
    const auto fetched = awaitCalDav<CalDavFetched>([&](auto done) { phone_->multiget(calendar_, hrefs, done); });
    if (!fetched)
        return byDay;
    for (const CalDavEvent &event : fetched->events) {
        const EventReading reading = errandOfEvent(event.calendarData);
        // The key has the same form as the entries of `days`, for phoneEdit to look up, and as the
        // keys made from the machines' files, for the comparison at the end.
        byDay[reading.day.toString(u"yyyyMMdd"_qs)].append(
            {event.href, event.etag, event.calendarData, reading.errand});
    }
    return byDay;
}

void TestCalendarSyncModel::phoneEdit()
{
    const QString day = days[random_.bounded(int(days.size()))];
    const QList<PhoneEvent> events = phoneEventsByDay().value(day);
    const QString text = freshText(u"P"_qs);
    // Only the server is consulted. A machine may already hold a text for this day that it has not
    // synced, and a new event here is one way to a conflict.
    if (events.isEmpty()) {
        everWritten_.insert(text);
        // The unique text also serves as UID and file name, so P-7 becomes P-7.ics and no two
        // events of the phone collide.
        const QByteArray event =
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//tests//JA\r\n"
                           "BEGIN:VEVENT\r\nUID:%1@phone.example.org\r\nDTSTAMP:20250101T000000Z\r\n"
                           "DTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                .arg(text, day, text)
                .toUtf8();
        QVERIFY(awaitCalDav<CalDavStored>([&](auto done) {
            phone_->put(calendar_.resolved(QUrl(text + u".ics"_qs)), event, CalDavPrecondition::newItem(), done);
        }));
        return;
    }
    const PhoneEvent &event = events[random_.bounded(int(events.size()))];
    // The phone has just read this event, so its texts count as seen by whoever now removes or
    // changes it.
    replaced(event.errand);
    // One time in four the event is removed. The fresh text is then dropped without entering
    // everWritten_, so its number is simply missing from the history.
    if (random_.bounded(4) == 0) {
        QVERIFY(awaitCalDav<CalDavDone>([&](auto done) { phone_->remove(event.href, event.etag, done); }));
        return;
    }
    everWritten_.insert(text);
    const std::optional<QByteArray> changed = updatedEvent(event.bytes, text);
    QVERIFY(changed);
    QVERIFY(awaitCalDav<CalDavStored>(
        [&](auto done) { phone_->put(event.href, *changed, CalDavPrecondition::replacing(event.etag), done); }));
}

bool TestCalendarSyncModel::sync(Machine &machine)
{
    // Both spies are set up before the sync starts, so that no signal is missed.
    QSignalSpy finished(&machine.engine, &CalendarSync::finished);
    QSignalSpy conflictsFound(&machine.engine, &CalendarSync::conflictsFound);
    machine.engine.syncNow();
    // One sync may need several rounds, since answering conflicts can bring up new ones. Five
    // outcomes are waited for; if the fifth still has conflicts, the sync counts as failed.
    for (int answers = 0; answers < 5; ++answers) {
        if (!finished.wait(networkPatienceMs))
            return false;
        const auto outcome = finished.takeFirst().at(0).value<CalendarSyncOutcome>();
        if (!outcome.succeeded) {
            qWarning("%s: %s", qPrintable(machine.name), qPrintable(outcome.failure));
            return false;
        }
        // Relies on the engine reporting conflicts before it reports the end of the same sync:
        // nothing recorded by now means nothing is left to answer.
        if (conflictsFound.isEmpty())
            return true;
        QMap<QString, ConflictChoice> choices;
        for (const SyncConflict &conflict : conflictsFound.takeFirst().at(0).value<QList<SyncConflict>>()) {
            // The machine's own text and those of all the events were shown, so each counts as
            // answered, whichever side the random choice then drops.
            QStringList texts{conflict.errand};
            for (const ConflictingEvent &event : conflict.events)
                texts << event.errand;
            for (const QString &text : texts) {
                for (const QString &part : text.split(emptyLine, Qt::SkipEmptyParts))
                    answered_.insert(part);
            }
            // The cast takes 0, 1 or 2, so ConflictChoice must have values for these three. A
            // further choice would not be drawn until the bound is raised.
            choices.insert(conflict.section, ConflictChoice(random_.bounded(3)));
        }
        machine.engine.resolve(choices);
    }
    qWarning("%s: conflicts kept coming", qPrintable(machine.name));
    return false;
}

void TestCalendarSyncModel::randomHistoriesAgree()
{
    QFETCH(CalDavServer::Kind, kind);
    QFETCH(quint32, seed);
    qInfo("seed %u (HIBINOWA_SYNC_MODEL_SEED=%u replays it)", seed, seed);
    random_.seed(seed);
    // The rows share one test object, so the counter and the books must start afresh, or texts
    // from the previous history would be reported as lost.
    written_ = 0;
    everWritten_.clear();
    replaced_.clear();
    answered_.clear();

    CalDavServer &to = server(kind);
    phone_ = std::make_unique<CalDavClient>();
    const auto found = awaitCalDav<CalDavDiscovery>(
        [&](auto done) { phone_->discover(to.root().toString(), to.user(), to.password(), done); });
    QVERIFY(found && !found->home.isEmpty());
    // Each row gets a calendar of its own, so events left by an earlier seed on the same server do
    // not mix in.
    const auto made = awaitCalDav<CalDavCalendar>(
        [&](auto done) { phone_->makeCalendar(found->home, u"model %1"_qs.arg(seed), done); });
    QVERIFY(made);
    calendar_ = made->href;

    FixedClock clock(QDate(2025, 6, 1));
    Machine a(clock), b(clock);
    a.name = u"A"_qs;
    b.name = u"B"_qs;
    for (Machine *machine : {&a, &b})
        machine->engine.setAccount({to.root().toString(), to.user(), calendar_, made->displayName}, to.password());

    for (int step = 0; step < stepsPerHistory; ++step) {
        switch (random_.bounded(5)) {
        case 0:
            edit(a);
            break;
        case 1:
            edit(b);
            break;
        case 2:
            phoneEdit();
            break;
        case 3:
            QVERIFY2(sync(a), qPrintable(u"seed %1, step %2"_qs.arg(seed).arg(step)));
            break;
        case 4:
            QVERIFY2(sync(b), qPrintable(u"seed %1, step %2"_qs.arg(seed).arg(step)));
            break;
        }
        // A failed QVERIFY inside phoneEdit() leaves only that function, so the failure has to be
        // looked for here to end the history.
        if (QTest::currentTestFailed())
            return;
    }
    // Until both are quiet: a conflict answered on one machine reaches the other with its next sync.
    for (int round = 0; round < 3; ++round) {
        // Nothing is edited between these syncs. Machine b comes last, so anything it still had to
        // send would be missing from a, and the comparison below would show it.
        QVERIFY2(sync(a), qPrintable(u"seed %1, last syncs"_qs.arg(seed)));
        QVERIFY2(sync(b), qPrintable(u"seed %1, last syncs"_qs.arg(seed)));
    }

    QMap<QString, QString> onServer;
    const QMap<QString, QList<PhoneEvent>> events = phoneEventsByDay();
    for (auto day = events.cbegin(); day != events.cend(); ++day) {
        QVERIFY2(day->size() == 1,
                 qPrintable(u"seed %1: %2 events on %3"_qs.arg(seed).arg(day->size()).arg(day.key())));
        onServer.insert(day.key(), day->first().errand);
    }
    for (Machine *machine : {&a, &b}) {
        QMap<QString, QString> inFile;
        for (const DatedErrand &errand : machine->store.allErrands())
            inFile.insert(errand.day.toString(u"yyyyMMdd"_qs), errand.errand);
        // Whole maps are compared, so a day missing on either side fails just as a differing text
        // does.
        QVERIFY2(inFile == onServer,
                 qPrintable(u"seed %1: machine %2 differs from the server"_qs.arg(seed).arg(machine->name)));
    }
    QSet<QString> kept;
    for (const QString &errand : onServer) {
        for (const QString &part : errand.split(emptyLine, Qt::SkipEmptyParts)) {
            // The opposite direction of the check for lost texts: a sync must not produce a text
            // that nobody wrote, such as two run together without the separator.
            QVERIFY2(everWritten_.contains(part), qPrintable(u"seed %1: %2 was never written"_qs.arg(seed).arg(part)));
            kept.insert(part);
        }
    }
    for (const QString &text : std::as_const(everWritten_)) {
        if (text.isEmpty())
            continue;
        // If A-1 gave way to B-2 on the server, that is accepted only if its writer had A-1 in
        // view or a conflict showed it. Otherwise the sync dropped it silently.
        QVERIFY2(kept.contains(text) || replaced_.contains(text) || answered_.contains(text),
                 qPrintable(u"seed %1: %2 was lost"_qs.arg(seed).arg(text)));
    }
}

// No widgets are used here, but the network and the signal spies need an event loop, which the
// core application behind this macro supplies.
QTEST_GUILESS_MAIN(TestCalendarSyncModel)
#include "tst_calendar_sync_model.moc"
