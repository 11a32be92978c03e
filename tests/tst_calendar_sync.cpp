// The calendar sync engine against real servers started on the loopback (Radicale with a password,
// Xandikos without): the errand file on one side, a new calendar of the test's own on the other, and a
// "phone" (a second CalDAV client) changing events there as another program would. Every sync is
// awaited in the event loop; the timeouts only bound a test that would otherwise hang.

#include "caldav/caldav_client.h"
#include "caldav_servers.h"
#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "fixed_clock.h"
#include "sync/calendar_event.h"
#include "sync/calendar_sync.h"
#include "sync/calendar_sync_state.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

// Each test puts errands in a fresh file, syncs them with a fresh calendar, and checks both sides
// afterwards. Control runs from connectTo, which creates the calendar and gives the engine its
// account, through sync, which starts the engine and waits for its outcome, to phoneEvents, which
// reads the calendar back over a separate client. Both servers live for the whole run, while init
// and cleanup replace the errand file, state folder and engine around every data row. The metatype
// declarations let the test tables carry the two enums from the _data functions to QFETCH.
Q_DECLARE_METATYPE(CalDavServer::Kind)
Q_DECLARE_METATYPE(ConflictChoice)

namespace {

// Bounds one wait for finished, not a whole test: a test that syncs three times may wait this long
// three times.
constexpr int networkPatienceMs = 60'000;

// Counts the requests that reach the network: a sync with nothing to do is one.
class CountingNetworkAccessManager : public QNetworkAccessManager {
public:
    // Tests set this to zero just before a sync and compare it just after, so requests from
    // earlier syncs do not count.
    int requests = 0;

protected:
    // QNetworkAccessManager sends get, put and custom verbs alike through this virtual, so one
    // override counts them all. Only the engine is given this manager; the phone's client is
    // created without it, so its traffic never disturbs the count.
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
};

// An event another program wrote: a time of its own, a place and an alarm the sync must keep.
QByteArray foreignTimedEvent(const QString &uid, const QString &start, const QString &summary)
{
    // The start is passed without a Z or TZID, which iCalendar reads as floating local time, so
    // 20250311T100000 means 10:00 whatever time zone the test machine is in. The three-argument
    // arg() fills all places in one pass, so a percent sign in a summary would not be substituted
    // again. iCalendar requires the CRLF line ends.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//tests//JA\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20250101T000000Z\r\n"
                          "DTSTART:%2\r\nDURATION:PT1H\r\nSUMMARY:%3\r\nLOCATION:本社 3F\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:reminder\r\nTRIGGER:-PT15M\r\n"
                          "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, start, summary)
        .toUtf8();
}

QByteArray foreignAllDayEvent(const QString &uid, const QString &day, const QString &summary)
{
    // VALUE=DATE makes the start a day without a time, and with no DTEND or DURATION the event
    // lasts that one day. The errand read from it therefore has no time in front, unlike that of
    // foreignTimedEvent.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//tests//JA\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20250101T000000Z\r\n"
                          "DTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, day, summary)
        .toUtf8();
}

// The calendar as the phone sees it: the day of each event and what it means, by href.
struct PhoneEvent {
    QUrl href;
    // The version phoneEvents saw. It is handed back when the phone replaces or removes the event,
    // so it must come from a read made after the last change to the event.
    QByteArray etag;
    QByteArray bytes;
    // Worked out from bytes by errandOfEvent when the event is fetched, not sent by the server.
    EventReading reading;
};

} // namespace

// Qt Test runs each private slot as a test, pairing it with the slot of the same name ending in
// _data, and calls init and cleanup around every row of that table. A row can therefore rely on
// nothing left by the one before, except on the two servers, which are shared.
class TestCalendarSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstSyncPutsTheDays_data();
    void firstSyncPutsTheDays();
    void eventFromElsewhereBecomesTheErrand_data();
    void eventFromElsewhereBecomesTheErrand();
    void errandEditedHereChangesOnlyTheText_data();
    void errandEditedHereChangesOnlyTheText();
    void errandSavedEmptyDeletesTheEvent_data();
    void errandSavedEmptyDeletesTheEvent();
    void eventDeletedThereEmptiesTheErrand_data();
    void eventDeletedThereEmptiesTheErrand();
    void changeOnBothSidesIsTheUsersChoice_data();
    void changeOnBothSidesIsTheUsersChoice();
    void emptiedCalendarAsksFirst_data();
    void emptiedCalendarAsksFirst();
    void eventChangedDuringTheSyncIsPlannedAgain_data();
    void eventChangedDuringTheSyncIsPlannedAgain();
    void cancelledFirstSyncThenASecond_data();
    void cancelledFirstSyncThenASecond();
    void stoppingForgetsTheStateAndDeletesNothing_data();
    void stoppingForgetsTheStateAndDeletesNothing();

private:
    void addServerRows();
    // The reference is good only between initTestCase and cleanupTestCase, which own the servers'
    // lifetime.
    CalDavServer &server(CalDavServer::Kind kind);
    // A new calendar on the server, the engine syncing the test's errand file with it, and the phone.
    bool connectTo(CalDavServer::Kind kind);
    CalendarSyncOutcome sync();
    QList<PhoneEvent> phoneEvents();
    std::optional<PhoneEvent> phoneEventOn(const QString &section);
    bool phonePut(const QUrl &href, const QByteArray &bytes, const CalDavPrecondition &precondition);
    bool phoneRemove(const PhoneEvent &event);
    // Opens a store of its own for the one call instead of using store_, which the engine holds.
    // The two share nothing but the file's path, so tests read and edit the errands from outside
    // the engine.
    QString errandOf(const QString &section) { return ErrandStore(file_->path()).errandOf(section); }
    void save(const QString &section, const QString &errand) { ErrandStore(file_->path()).save(section, errand); }

    std::unique_ptr<CalDavServer> radicale_;
    std::unique_ptr<CalDavServer> xandikos_;
    std::unique_ptr<TestErrandFile> file_;
    std::unique_ptr<QTemporaryDir> stateFolder_;
    std::unique_ptr<ErrandStore> store_;
    std::unique_ptr<CountingNetworkAccessManager> network_;
    std::unique_ptr<CalendarSync> engine_;
    std::unique_ptr<CalDavClient> phone_;
    // Pins today to 1 March 2025, so results for the fixed days used below cannot shift with the
    // date of the run.
    FixedClock clock_{QDate(2025, 3, 1)};
    QUrl calendar_;
};

void TestCalendarSync::initTestCase()
{
    // A failed check here makes Qt Test skip every test function, so the tests can take both
    // servers as running.
    radicale_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Radicale);
    QVERIFY2(radicale_->problem().isEmpty(), qPrintable(radicale_->problem()));
    xandikos_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Xandikos);
    QVERIFY2(xandikos_->problem().isEmpty(), qPrintable(xandikos_->problem()));
}

void TestCalendarSync::init()
{
    file_ = std::make_unique<TestErrandFile>();
    stateFolder_ = std::make_unique<QTemporaryDir>();
    store_ = std::make_unique<ErrandStore>(file_->path());
    network_ = std::make_unique<CountingNetworkAccessManager>();
    // The engine is given the store, the clock and a plain pointer to the network manager, all
    // owned by this object. They have to exist before it is made and outlast it.
    engine_ = std::make_unique<CalendarSync>(*store_, stateFolder_->path(), clock_, network_.get());
}

void TestCalendarSync::cleanup()
{
    // The engine goes first because it was built on the store and the network manager released
    // below. The folder and the file go last, after everything that was opened on them.
    engine_.reset();
    phone_.reset();
    network_.reset();
    store_.reset();
    stateFolder_.reset();
    file_.reset();
}

void TestCalendarSync::cleanupTestCase()
{
    radicale_.reset();
    xandikos_.reset();
}

void TestCalendarSync::addServerRows()
{
    // The column name has to match the variable named in QFETCH, or the test aborts when it looks
    // the value up.
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::newRow("Radicale") << CalDavServer::Kind::Radicale;
    QTest::newRow("Xandikos") << CalDavServer::Kind::Xandikos;
}

CalDavServer &TestCalendarSync::server(CalDavServer::Kind kind)
{
    return kind == CalDavServer::Kind::Radicale ? *radicale_ : *xandikos_;
}

bool TestCalendarSync::connectTo(CalDavServer::Kind kind)
{
    CalDavServer &to = server(kind);
    phone_ = std::make_unique<CalDavClient>();
    // The call is asynchronous: awaitCalDav supplies the done callback and returns once it has an
    // answer. An empty result is a failure, and so is an account without a calendar home, since
    // there would be nowhere to create the calendar.
    const auto found = awaitCalDav<CalDavDiscovery>(
        [&](auto done) { phone_->discover(to.root().toString(), to.user(), to.password(), done); });
    if (!found || found->home.isEmpty())
        return false;
    // The name is that of the running test function, so several rows on one server ask for the
    // same name. The tests find the calendar only by the address that comes back, never by its
    // name.
    const auto made = awaitCalDav<CalDavCalendar>(
        [&](auto done) { phone_->makeCalendar(found->home, QString::fromLatin1(QTest::currentTestFunction()), done); });
    if (!made)
        return false;
    calendar_ = made->href;
    // The engine gets the very address the phone will use, so both look at the same calendar. The
    // password is passed beside the account, not in it.
    engine_->setAccount(CalendarSyncAccount{to.root().toString(), to.user(), calendar_, made->displayName},
                        to.password());
    return true;
}

CalendarSyncOutcome TestCalendarSync::sync()
{
    // The spy is connected before the sync starts so that no signal is missed. wait() counts only
    // signals that arrive while it is waiting, so the engine has to report finished from the event
    // loop, not from within syncNow.
    QSignalSpy finished(engine_.get(), &CalendarSync::finished);
    engine_->syncNow();
    if (!finished.wait(networkPatienceMs)) {
        CalendarSyncOutcome none;
        // Tests that hand failure to QVERIFY2 print this text, which tells a hang from an error
        // the engine reported.
        none.failure = QStringLiteral("the test waited in vain");
        return none;
    }
    return finished.takeFirst().at(0).value<CalendarSyncOutcome>();
}

QList<PhoneEvent> TestCalendarSync::phoneEvents()
{
    QList<PhoneEvent> events;
    // Reading takes two steps: the list of members with their etags, then the contents of all of
    // them in one multiget. An empty calendar returns here, before a multiget with no addresses. A
    // failed request also yields an empty list.
    const auto members = awaitCalDav<QList<CalDavMember>>([&](auto done) { phone_->etags(calendar_, done); });
    if (!members || members->isEmpty())
        return events;
    QList<QUrl> hrefs;
    for (const CalDavMember &member : *members)
        hrefs << member.href;
    const auto fetched = awaitCalDav<CalDavFetched>([&](auto done) { phone_->multiget(calendar_, hrefs, done); });
    if (!fetched)
        return events;
    for (const CalDavEvent &event : fetched->events)
        events.append({event.href, event.etag, event.calendarData, errandOfEvent(event.calendarData)});
    return events;
}

std::optional<PhoneEvent> TestCalendarSync::phoneEventOn(const QString &section)
{
    std::optional<PhoneEvent> found;
    for (const PhoneEvent &event : phoneEvents()) {
        // The section name is the day written as yyyyMMdd. An event whose day could not be read
        // gives an empty string here and so matches no section.
        if (event.reading.day.toString(u"yyyyMMdd"_qs) != section)
            continue;
        // Two events on one day are reported as a warning and the later one in the list is
        // returned; tests that must rule out doubles count the events themselves.
        if (found)
            qWarning("two events on %s", qPrintable(section));
        found = event;
    }
    return found;
}

bool TestCalendarSync::phonePut(const QUrl &href, const QByteArray &bytes, const CalDavPrecondition &precondition)
{
    return awaitCalDav<CalDavStored>([&](auto done) { phone_->put(href, bytes, precondition, done); }).has_value();
}

bool TestCalendarSync::phoneRemove(const PhoneEvent &event)
{
    // The etag is the one read with the event, so the caller must have fetched it after the
    // event's last change.
    return awaitCalDav<CalDavDone>([&](auto done) { phone_->remove(event.href, event.etag, done); }).has_value();
}

void TestCalendarSync::firstSyncPutsTheDays_data()
{
    addServerRows();
}

void TestCalendarSync::firstSyncPutsTheDays()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    // One plain line, one text of several lines and one with spaces at both ends: the final
    // comparison is exact, so trimming or changed line ends would fail it.
    const QMap<QString, QString> days{{u"20250301"_qs, u"歯医者"_qs},
                                      {u"20250302"_qs, u"買い物\r\n牛乳\r\n卵"_qs},
                                      {u"20250315"_qs, u"  spaces kept  "_qs}};
    for (auto day = days.cbegin(); day != days.cend(); ++day)
        save(day.key(), day.value());
    // A section that is not named after a day. It must stay out of the calendar, which is why
    // three events are expected as sent and not four.
    ErrandStore(file_->path()).saveSectionIfStill(u"Repeat-1"_qs, {u"Youzi"_qs}, {std::nullopt}, {u"毎週"_qs});

    const CalendarSyncOutcome first = sync();
    QVERIFY2(first.succeeded, qPrintable(first.failure));
    QCOMPARE(first.sent, 3);

    QMap<QString, QString> onServer;
    for (const PhoneEvent &event : phoneEvents()) {
        QCOMPARE(event.reading.outcome, EventReading::Outcome::Taken);
        // The engine's own events have a UID derived from the day alone, so the same day leads to
        // the same UID again.
        QCOMPARE(event.reading.uid, ownEventUid(event.reading.day));
        QVERIFY2(event.href.path().startsWith(calendar_.path()), qPrintable(event.href.toString()));
        onServer.insert(event.reading.day.toString(u"yyyyMMdd"_qs), event.reading.errand);
    }
    QCOMPARE(onServer, days);

    // With nothing changed on either side, one request must be enough to find that out. The counts
    // are added up because the sum is zero only when each of them is.
    network_->requests = 0;
    const CalendarSyncOutcome second = sync();
    QVERIFY2(second.succeeded, qPrintable(second.failure));
    QCOMPARE(second.sent + second.received + second.deleted + second.conflicts, 0);
    QCOMPARE(network_->requests, 1);
    // A third sync shows that the idle one before it kept whatever makes a single request enough.
    network_->requests = 0;
    QVERIFY(sync().succeeded);
    QCOMPARE(network_->requests, 1);
}

void TestCalendarSync::eventFromElsewhereBecomesTheErrand_data()
{
    addServerRows();
}

void TestCalendarSync::eventFromElsewhereBecomesTheErrand()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    save(u"20250301"_qs, u"歯医者"_qs);
    QVERIFY(sync().succeeded);

    // Resolving a relative name replaces whatever follows the last slash, so the event lands
    // inside the calendar only because the calendar's address ends in a slash.
    QVERIFY(phonePut(calendar_.resolved(QUrl(u"phone-1.ics"_qs)),
                     foreignTimedEvent(u"phone-1@example.org"_qs, u"20250311T100000"_qs, u"会議"_qs),
                     CalDavPrecondition::newItem()));
    QVERIFY(phonePut(calendar_.resolved(QUrl(u"phone-2.ics"_qs)),
                     foreignAllDayEvent(u"phone-2@example.org"_qs, u"20250312"_qs, u"誕生日"_qs),
                     CalDavPrecondition::newItem()));
    // Created after the first sync, so it sees only the second. Two errands arrive but one signal
    // is expected: they are announced together, not one by one.
    QSignalSpy written(engine_.get(), &CalendarSync::errandsWritten);
    const CalendarSyncOutcome outcome = sync();
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    QCOMPARE(outcome.received, 2);
    QCOMPARE(outcome.sent, 0);
    QCOMPARE(written.size(), 1);
    // The time of DTSTART becomes the front of the errand, so 20250311T100000 with the summary 会議
    // reads "10:00 会議"; the all-day event gives its summary alone.
    QCOMPARE(errandOf(u"20250311"_qs), u"10:00 会議"_qs);
    QCOMPARE(errandOf(u"20250312"_qs), u"誕生日"_qs);
    QCOMPARE(errandOf(u"20250301"_qs), u"歯医者"_qs);

    network_->requests = 0;
    const CalendarSyncOutcome after = sync();
    QVERIFY(after.succeeded);
    // Received errands must not look like local edits afterwards: had they not been recorded as
    // agreed, this sync would send them back.
    QCOMPARE(after.sent + after.received + after.deleted, 0);
    QCOMPARE(network_->requests, 1);
}

void TestCalendarSync::errandEditedHereChangesOnlyTheText_data()
{
    addServerRows();
}

void TestCalendarSync::errandEditedHereChangesOnlyTheText()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    QVERIFY(phonePut(calendar_.resolved(QUrl(u"phone-1.ics"_qs)),
                     foreignTimedEvent(u"phone-1@example.org"_qs, u"20250311T100000"_qs, u"会議"_qs),
                     CalDavPrecondition::newItem()));
    QVERIFY(sync().succeeded);
    QCOMPARE(errandOf(u"20250311"_qs), u"10:00 会議"_qs);

    // Keeps the 10:00, changes the title and adds a second line, so the engine has to split the
    // text into its parts again before writing it to the event.
    save(u"20250311"_qs, u"10:00 役員会議\r\n資料を持参"_qs);
    const CalendarSyncOutcome outcome = sync();
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    QCOMPARE(outcome.sent, 1);

    const std::optional<PhoneEvent> event = phoneEventOn(u"20250311"_qs);
    QVERIFY(event);
    // The same address and UID show that the phone's event was changed in place, not replaced by
    // one of the engine's own.
    QCOMPARE(event->href, calendar_.resolved(QUrl(u"phone-1.ics"_qs)));
    QCOMPARE(event->reading.uid, u"phone-1@example.org"_qs);
    QCOMPARE(event->reading.errand, u"10:00 役員会議\r\n資料を持参"_qs);
    // iCalendar folds long lines by inserting CRLF and a space. Removing the folds first keeps the
    // searches below from missing a text that was broken across two lines.
    const QString text = QString::fromUtf8(event->bytes).remove(u"\r\n "_qs);
    // The summary must start right after the colon: with the time left in it, as in "SUMMARY:10:00
    // 役員会議", this check would fail.
    QVERIFY2(text.contains(u"SUMMARY:役員会議"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"LOCATION:本社 3F"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"BEGIN:VALARM"_qs) && text.contains(u"TRIGGER:-PT15M"_qs), qPrintable(text));
    QCOMPARE(errandOf(u"20250311"_qs), u"10:00 役員会議\r\n資料を持参"_qs);
}

void TestCalendarSync::errandSavedEmptyDeletesTheEvent_data()
{
    addServerRows();
}

void TestCalendarSync::errandSavedEmptyDeletesTheEvent()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    save(u"20250301"_qs, u"歯医者"_qs);
    save(u"20250302"_qs, u"買い物"_qs);
    QVERIFY(sync().succeeded);
    QCOMPARE(phoneEvents().size(), 2);

    // Saving an empty text is how a day's errand is removed here; the engine must take it as a
    // deletion and not write an event without text.
    save(u"20250301"_qs, QString());
    const CalendarSyncOutcome outcome = sync();
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    QCOMPARE(outcome.deleted, 1);
    const QList<PhoneEvent> left = phoneEvents();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].reading.errand, u"買い物"_qs);
    network_->requests = 0;
    QVERIFY(sync().succeeded);
    QCOMPARE(network_->requests, 1);
}

void TestCalendarSync::eventDeletedThereEmptiesTheErrand_data()
{
    addServerRows();
}

void TestCalendarSync::eventDeletedThereEmptiesTheErrand()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    save(u"20250301"_qs, u"歯医者"_qs);
    save(u"20250302"_qs, u"買い物"_qs);
    QVERIFY(sync().succeeded);

    const std::optional<PhoneEvent> event = phoneEventOn(u"20250301"_qs);
    QVERIFY(event);
    // One vanished event is acted on at once, with deleted at 1. Only a larger loss, such as that
    // in emptiedCalendarAsksFirst, makes the engine ask.
    QVERIFY(phoneRemove(*event));
    const CalendarSyncOutcome outcome = sync();
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    QCOMPARE(outcome.deleted, 1);
    QCOMPARE(errandOf(u"20250301"_qs), QString());
    QCOMPARE(errandOf(u"20250302"_qs), u"買い物"_qs);
}

void TestCalendarSync::changeOnBothSidesIsTheUsersChoice_data()
{
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::addColumn<ConflictChoice>("choice");
    // The text both sides must hold once the choice is carried out.
    QTest::addColumn<QString>("agreed");
    for (const auto kind : {CalDavServer::Kind::Radicale, CalDavServer::Kind::Xandikos}) {
        const char *name = kind == CalDavServer::Kind::Radicale ? "Radicale" : "Xandikos";
        QTest::addRow("%s: keep this", name) << kind << ConflictChoice::KeepThis << u"こちら"_qs;
        QTest::addRow("%s: take the server's", name) << kind << ConflictChoice::TakeCopy << u"あちら"_qs;
        // Keeping both joins the texts with this side's first and a blank line between them.
        QTest::addRow("%s: keep both", name) << kind << ConflictChoice::KeepBoth << u"こちら\r\n\r\nあちら"_qs;
    }
}

void TestCalendarSync::changeOnBothSidesIsTheUsersChoice()
{
    QFETCH(CalDavServer::Kind, kind);
    QFETCH(ConflictChoice, choice);
    QFETCH(QString, agreed);
    QVERIFY(connectTo(kind));
    save(u"20250301"_qs, u"歯医者"_qs);
    QVERIFY(sync().succeeded);

    // Both edits start from the text the first sync agreed on, and no sync runs between them, so
    // neither side's version can count as the older one.
    save(u"20250301"_qs, u"こちら"_qs);
    const std::optional<PhoneEvent> event = phoneEventOn(u"20250301"_qs);
    QVERIFY(event);
    // The new text is written into the bytes the phone fetched, so the event stays the same one,
    // and the etag ties the write to the version just read.
    QVERIFY(
        phonePut(event->href, *updatedEvent(event->bytes, u"あちら"_qs), CalDavPrecondition::replacing(event->etag)));

    QSignalSpy conflicts(engine_.get(), &CalendarSync::conflictsFound);
    const CalendarSyncOutcome found = sync();
    // A conflict is not a failure: the sync succeeds and reports the day as undecided.
    QVERIFY2(found.succeeded, qPrintable(found.failure));
    QCOMPARE(found.conflicts, 1);
    QCOMPARE(conflicts.size(), 1);
    const auto shown = conflicts.takeFirst().at(0).value<QList<SyncConflict>>();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, SyncConflict::Kind::ChangedOnBothSides);
    QCOMPARE(shown[0].errand, u"こちら"_qs);
    QCOMPARE(shown[0].events.size(), 1);
    QCOMPARE(shown[0].events[0].errand, u"あちら"_qs);
    // Nothing was decided for the user.
    QCOMPARE(errandOf(u"20250301"_qs), u"こちら"_qs);
    QCOMPARE(phoneEventOn(u"20250301"_qs)->reading.errand, u"あちら"_qs);

    // Made only now, so the finished signal of the sync above cannot be taken for that of resolve,
    // which also ends with an outcome.
    QSignalSpy finished(engine_.get(), &CalendarSync::finished);
    engine_->resolve({{u"20250301"_qs, choice}});
    QVERIFY(finished.wait(networkPatienceMs));
    const auto resolved = finished.takeFirst().at(0).value<CalendarSyncOutcome>();
    QVERIFY2(resolved.succeeded, qPrintable(resolved.failure));
    QCOMPARE(resolved.conflicts, 0);

    QCOMPARE(errandOf(u"20250301"_qs), agreed);
    const QList<PhoneEvent> events = phoneEvents();
    // Keeping both must still leave a single event, holding the joined text, and not a second one
    // on the same day.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].reading.errand, agreed);
    network_->requests = 0;
    const CalendarSyncOutcome after = sync();
    QVERIFY(after.succeeded);
    QCOMPARE(after.conflicts + after.sent + after.received + after.deleted, 0);
    QCOMPARE(network_->requests, 1);
}

void TestCalendarSync::emptiedCalendarAsksFirst_data()
{
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::addColumn<bool>("copyTheLoss");
    QTest::newRow("Radicale: put back") << CalDavServer::Kind::Radicale << false;
    QTest::newRow("Radicale: copy the loss") << CalDavServer::Kind::Radicale << true;
    QTest::newRow("Xandikos: put back") << CalDavServer::Kind::Xandikos << false;
    QTest::newRow("Xandikos: copy the loss") << CalDavServer::Kind::Xandikos << true;
}

void TestCalendarSync::emptiedCalendarAsksFirst()
{
    QFETCH(CalDavServer::Kind, kind);
    QFETCH(bool, copyTheLoss);
    QVERIFY(connectTo(kind));
    QMap<QString, QString> errands;
    // Uses exactly the number of days at which the engine must ask, so a threshold off by one
    // would show. The dates are valid only while that number is at most 30, the length of April.
    for (int day = 1; day <= vanishedDaysToAsk; ++day)
        errands.insert(QDate(2025, 4, day).toString(u"yyyyMMdd"_qs), u"用事 %1"_qs.arg(day));
    ErrandStore(file_->path()).saveMany(errands);
    QVERIFY(sync().succeeded);
    for (const PhoneEvent &event : phoneEvents())
        QVERIFY(phoneRemove(event));
    // Compared byte for byte after the sync, which shows that the file was not even rewritten
    // while the question is open.
    const QByteArray fileBefore = file_->bytes();

    QSignalSpy asked(engine_.get(), &CalendarSync::vanishedDaysFound);
    const CalendarSyncOutcome outcome = sync();
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    QCOMPARE(asked.size(), 1);
    const auto question = asked.takeFirst().at(0).value<VanishedDaysQuestion>();
    QCOMPARE(question.side, VanishedDaysQuestion::Side::Server);
    QCOMPARE(question.days, vanishedDaysToAsk);
    QCOMPARE(file_->bytes(), fileBefore);

    QSignalSpy finished(engine_.get(), &CalendarSync::finished);
    // True accepts the loss and empties the file as well; false puts the events back on the server
    // from the file.
    engine_->answerVanishedDays(copyTheLoss);
    QVERIFY(finished.wait(networkPatienceMs));
    QVERIFY(finished.takeFirst().at(0).value<CalendarSyncOutcome>().succeeded);
    QMap<QString, QString> onServer;
    for (const PhoneEvent &event : phoneEvents())
        onServer.insert(event.reading.day.toString(u"yyyyMMdd"_qs), event.reading.errand);
    const QMap<QString, QString> inFile = [&] {
        QMap<QString, QString> days;
        for (const DatedErrand &errand : ErrandStore(file_->path()).allErrands())
            days.insert(errand.day.toString(u"yyyyMMdd"_qs), errand.errand);
        return days;
    }();
    // Either way both sides must end up equal: both empty, or both with all the errands.
    const QMap<QString, QString> expected = copyTheLoss ? QMap<QString, QString>() : errands;
    QCOMPARE(onServer, expected);
    QCOMPARE(inFile, expected);
    // takeFirst emptied the spy, so anything in it now would be the same question asked a second
    // time.
    QCOMPARE(asked.size(), 0);
}

void TestCalendarSync::eventChangedDuringTheSyncIsPlannedAgain_data()
{
    addServerRows();
}

void TestCalendarSync::eventChangedDuringTheSyncIsPlannedAgain()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    save(u"20250301"_qs, u"歯医者"_qs);
    QVERIFY(sync().succeeded);
    const std::optional<PhoneEvent> event = phoneEventOn(u"20250301"_qs);
    QVERIFY(event);

    // Between the sync's read and its write, the phone changes the event.
    save(u"20250301"_qs, u"こちら"_qs);
    bool changedThere = false;
    // The test relies on progress reporting 0 after the calendar was read and before the first
    // write. The slot runs inside the signal, and phonePut waits for its answer, so the phone's
    // change is on the server before the engine goes on.
    connect(engine_.get(), &CalendarSync::progress, this, [&](int done, int) {
        if (done == 0 && !changedThere) {
            // Set before phonePut because that call runs the event loop, and planning again may
            // report 0 once more. A second put would use an etag that is no longer current.
            changedThere = true;
            QVERIFY(phonePut(event->href, *updatedEvent(event->bytes, u"あちら"_qs),
                             CalDavPrecondition::replacing(event->etag)));
        }
    });
    QSignalSpy conflicts(engine_.get(), &CalendarSync::conflictsFound);
    const CalendarSyncOutcome outcome = sync();
    QVERIFY(changedThere);
    QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
    // The engine set out to send こちら, but the event had changed since it was read. Nothing is
    // overwritten; planning again finds both sides changed, so sent stays 0 and the day becomes a
    // conflict.
    QCOMPARE(outcome.sent, 0);
    QCOMPARE(outcome.conflicts, 1);
    QCOMPARE(conflicts.size(), 1);
    QCOMPARE(phoneEventOn(u"20250301"_qs)->reading.errand, u"あちら"_qs);
    QCOMPARE(errandOf(u"20250301"_qs), u"こちら"_qs);
}

void TestCalendarSync::cancelledFirstSyncThenASecond_data()
{
    addServerRows();
}

void TestCalendarSync::cancelledFirstSyncThenASecond()
{
    QFETCH(CalDavServer::Kind, kind);
    QVERIFY(connectTo(kind));
    QMap<QString, QString> errands;
    for (int day = 1; day <= 6; ++day)
        errands.insert(QDate(2025, 5, day).toString(u"yyyyMMdd"_qs), u"用事 %1"_qs.arg(day));
    ErrandStore(file_->path()).saveMany(errands);
    bool cancelledOnce = false;
    connect(engine_.get(), &CalendarSync::progress, this, [&](int done, int) {
        // std::exchange returns the old value while setting the new one, so only the first report
        // of 2 cancels. The second sync also passes 2, with this connection still in place, and
        // must run to its end.
        if (done == 2 && !std::exchange(cancelledOnce, true))
            engine_->cancel();
    });
    const CalendarSyncOutcome cancelled = sync();
    QVERIFY(cancelled.cancelled);
    QVERIFY(!cancelled.succeeded);
    // A cancelled outcome still counts what was done: two of six events are on the server, and the
    // next sync has to send only the other four.
    QCOMPARE(cancelled.sent, 2);
    QCOMPARE(phoneEvents().size(), 2);

    const CalendarSyncOutcome second = sync();
    QVERIFY2(second.succeeded, qPrintable(second.failure));
    QCOMPARE(second.sent, 4);
    QMap<QString, QString> onServer;
    for (const PhoneEvent &event : phoneEvents()) {
        const QString section = event.reading.day.toString(u"yyyyMMdd"_qs);
        // Checked before the insert because the map would silently replace a double, and the
        // comparison at the end would not notice it.
        QVERIFY2(!onServer.contains(section), qPrintable(section));
        onServer.insert(section, event.reading.errand);
    }
    QCOMPARE(onServer, errands);
}

void TestCalendarSync::stoppingForgetsTheStateAndDeletesNothing_data()
{
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::addColumn<bool>("duringASync");
    QTest::newRow("Radicale, idle") << CalDavServer::Kind::Radicale << false;
    QTest::newRow("Radicale, during a sync") << CalDavServer::Kind::Radicale << true;
    QTest::newRow("Xandikos, idle") << CalDavServer::Kind::Xandikos << false;
    QTest::newRow("Xandikos, during a sync") << CalDavServer::Kind::Xandikos << true;
}

void TestCalendarSync::stoppingForgetsTheStateAndDeletesNothing()
{
    QFETCH(CalDavServer::Kind, kind);
    QFETCH(bool, duringASync);
    QVERIFY(connectTo(kind));
    // Copied now because stop clears the engine's account, and the same one is needed to connect
    // again at the end.
    const CalendarSyncAccount account = engine_->account();
    const QMap<QString, QString> errands{{u"20250301"_qs, u"歯医者"_qs}, {u"20250302"_qs, u"買い物"_qs}};
    ErrandStore(file_->path()).saveMany(errands);
    QVERIFY(sync().succeeded);
    // The path depends on the state folder, the errand file and the calendar, so it has to be
    // built with the same three the engine uses for the check to mean anything.
    const QString database = CalendarSyncState::databasePath(stateFolder_->path(), store_->path(), calendar_);
    QVERIFY(QFile::exists(database));

    if (duringASync) {
        // Two new errands are needed so that stopping after the first leaves one unsent.
        save(u"20250303"_qs, u"散髪"_qs);
        save(u"20250304"_qs, u"図書館"_qs);
        connect(engine_.get(), &CalendarSync::progress, this, [&](int done, int) {
            if (done == 1)
                engine_->stop();
        });
        const CalendarSyncOutcome stopped = sync();
        QVERIFY(stopped.cancelled);
        // Being stopped is reported as cancelled, without a failure text to show the user.
        QVERIFY2(stopped.failure.isEmpty(), qPrintable(stopped.failure));
        QCOMPARE(stopped.sent, 1);
        // Without this the last sync, which still has an errand to send, would reach 1 and be
        // stopped as well.
        disconnect(engine_.get(), &CalendarSync::progress, this, nullptr);
    } else {
        engine_->stop();
    }
    // Stopping must remove the state file as well as the account; the events already sent stay on
    // the server, as the comparison below shows.
    QVERIFY(!QFile::exists(database));
    QVERIFY(!engine_->account().isSet());
    QVERIFY(!sync().succeeded);

    // Syncing again starts as the first: what both sides hold already is agreed, nothing doubled.
    engine_->setAccount(account, server(kind).password());
    const CalendarSyncOutcome again = sync();
    QVERIFY2(again.succeeded, qPrintable(again.failure));
    // With the state gone, days holding the same text on both sides must be matched up, not taken
    // for conflicting changes. In the interrupted rows the server has three of the file's four
    // errands, and this sync sends the fourth.
    QCOMPARE(again.conflicts, 0);
    QMap<QString, QString> onServer;
    for (const PhoneEvent &event : phoneEvents()) {
        const QString section = event.reading.day.toString(u"yyyyMMdd"_qs);
        QVERIFY2(!onServer.contains(section), qPrintable(section));
        onServer.insert(section, event.reading.errand);
    }
    QMap<QString, QString> inFile;
    for (const DatedErrand &errand : store_->allErrands())
        inFile.insert(errand.day.toString(u"yyyyMMdd"_qs), errand.errand);
    QCOMPARE(onServer, inFile);
    // Two empty maps would also be equal, so this makes sure the errands are still there: two in
    // the idle rows, four in the interrupted ones.
    QVERIFY(inFile.size() >= errands.size());
}

// Starts an application without a GUI, which still has the event loop the waiting needs. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCalendarSync)
#include "tst_calendar_sync.moc"
