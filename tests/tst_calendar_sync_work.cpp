// What the sync engine does for a plan, a conflict's choice and an answer to the vanished-days
// question, as plain values: which days the file is written with, and which requests follow in order.

#include "sync/calendar_event.h"
#include "sync/internal/sync_work.h"

#include <QTest>

Q_DECLARE_METATYPE(ConflictChoice)
Q_DECLARE_METATYPE(VanishedDays)

namespace {

using Days = QMap<QString, QString>; // section → errand

// A fixed UTC time keeps the built events independent of the clock and of the local time zone.
const QDateTime stamp(QDate(2025, 3, 1), QTime(3, 0), Qt::UTC);
const QString day = u"20250301"_qs;
const QString first = u"https://dav.example.org/cal/a.ics"_qs;
const QString second = u"https://dav.example.org/cal/b.ics"_qs;

// Builds the event with the same function the expected texts are read back from by
// errandOfEvent(), always for the date of `day`.
QByteArray eventAt(const QString &errand)
{
    return eventOfErrand(QDate(2025, 3, 1), errand, stamp);
}

// The steps as "Put <href or new> <errand the event means>", "Delete <href>", "Record", "Forget".
QStringList described(const QList<ServerStep> &steps)
{
    QStringList lines;
    for (const ServerStep &step : steps) {
        // Only the last part of the href is kept, "a.ics" for `first`. An empty href means the
        // event does not exist yet and reads as "new".
        const QString href = step.href.isEmpty() ? u"new"_qs : step.href.section(u'/', -1);
        switch (step.kind) {
        case ServerStep::Kind::Put:
            // The event is parsed back into its errand, so the rows compare what it means and not
            // its bytes.
            lines << u"Put %1 %2"_qs.arg(href, errandOfEvent(step.event).errand);
            break;
        case ServerStep::Kind::Delete:
            lines << u"Delete %1"_qs.arg(href);
            break;
        case ServerStep::Kind::Record:
            lines << u"Record %1 %2"_qs.arg(href, step.fileErrand);
            break;
        case ServerStep::Kind::Forget:
            lines << u"Forget"_qs;
            break;
        }
    }
    return lines;
}

} // namespace

class TestCalendarSyncWork : public QObject {
    Q_OBJECT

private slots:
    void resolution_data();
    void resolution();
    void answerToVanishedDays_data();
    void answerToVanishedDays();
    // Has no _data() function, so it runs once with its own values.
    void updateOfAnUnreadEventIsLeft();
};

void TestCalendarSyncWork::resolution_data()
{
    QTest::addColumn<QString>("fileErrand");
    QTest::addColumn<QStringList>("eventErrands"); // at `first`, then `second`
    QTest::addColumn<ConflictChoice>("choice");
    QTest::addColumn<QString>("agreed");
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<QStringList>("steps");

    const QStringList one{u"あちら"_qs};
    const QStringList two{u"あちら"_qs, u"そちら"_qs};
    // The agreed text is already in the file, so only the server has to change.
    QTest::newRow("keep this, one event") << u"こちら"_qs << one << ConflictChoice::KeepThis << u"こちら"_qs << false
                                          << QStringList{u"Put a.ics こちら"_qs};
    // The event already means the agreed text, so no Put is needed: the file is written and the
    // agreement recorded.
    QTest::newRow("take the server's, one event") << u"こちら"_qs << one << ConflictChoice::TakeCopy << u"あちら"_qs
                                                  << true << QStringList{u"Record a.ics あちら"_qs};
    // The file's text comes first, then that of the events in their order, with an empty line
    // between them.
    QTest::newRow("keep both, one event")
        << u"こちら"_qs << one << ConflictChoice::KeepBoth << u"こちら\r\n\r\nあちら"_qs << true
        << QStringList{u"Put a.ics こちら\r\n\r\nあちら"_qs};
    // Whatever is chosen, a day with two events ends with one: the first takes the agreed text and
    // the second is deleted.
    QTest::newRow("keep this, two events") << u"こちら"_qs << two << ConflictChoice::KeepThis << u"こちら"_qs << false
                                           << QStringList{u"Put a.ics こちら"_qs, u"Delete b.ics"_qs};
    // With two events, "the server's" means both texts joined. The first event holds only one of
    // them, so it needs a Put where a single event needs just a Record.
    QTest::newRow("take the server's, two events joined")
        << u"こちら"_qs << two << ConflictChoice::TakeCopy << u"あちら\r\n\r\nそちら"_qs << true
        << QStringList{u"Put a.ics あちら\r\n\r\nそちら"_qs, u"Delete b.ics"_qs};
    QTest::newRow("keep both, two events")
        << u"こちら"_qs << two << ConflictChoice::KeepBoth << u"こちら\r\n\r\nあちら\r\n\r\nそちら"_qs << true
        << QStringList{u"Put a.ics こちら\r\n\r\nあちら\r\n\r\nそちら"_qs, u"Delete b.ics"_qs};
    // The agreed text is empty, so the event goes and the day's record after it. The file is empty
    // already and is not written.
    QTest::newRow("keep this: saved empty here") << QString() << one << ConflictChoice::KeepThis << QString() << false
                                                 << QStringList{u"Delete a.ics"_qs, u"Forget"_qs};
    // An empty side adds no text and no empty line, so the result equals the event's own text and
    // a Record is enough.
    QTest::newRow("keep both: saved empty here") << QString() << one << ConflictChoice::KeepBoth << u"あちら"_qs << true
                                                 << QStringList{u"Record a.ics あちら"_qs};
    QTest::newRow("keep this: deleted there") << u"こちら"_qs << QStringList() << ConflictChoice::KeepThis
                                              << u"こちら"_qs << false << QStringList{u"Put new こちら"_qs};
    // The agreed text is empty and no event is left, so the file is emptied and the day forgotten.
    QTest::newRow("take the server's: deleted there")
        << u"こちら"_qs << QStringList() << ConflictChoice::TakeCopy << QString() << true << QStringList{u"Forget"_qs};
}

void TestCalendarSyncWork::resolution()
{
    QFETCH(QString, fileErrand);
    QFETCH(QStringList, eventErrands);
    QFETCH(ConflictChoice, choice);
    QFETCH(QString, agreed);
    QFETCH(bool, fileWritten);
    QFETCH(QStringList, steps);

    // The kind stays the same for all rows, also for those without an event; what varies is the
    // texts, the number of events and the choice.
    SyncConflict conflict{SyncConflict::Kind::ChangedOnBothSides, day, fileErrand, {}};
    QMap<QString, QByteArray> fetched;
    const QStringList hrefs{first, second};
    for (int i = 0; i < eventErrands.size(); ++i) {
        // The events get the ETags "e0" and "e1", and their bytes go into `fetched` under the same
        // hrefs.
        conflict.events.append({hrefs[i], u"\"e%1\""_qs.arg(i), eventErrands[i]});
        fetched.insert(hrefs[i], eventAt(eventErrands[i]));
    }
    QCOMPARE(resolvedErrand(conflict, choice), agreed);

    SyncWork work;
    QVERIFY(addResolution(work, conflict, choice, fetched, {}, stamp));
    // The file is written only if the agreed text differs from what it holds. fileSeen then keeps
    // the old text of the same day, the one the choice was made on.
    QCOMPARE(work.fileWrites, fileWritten ? (Days{{day, agreed}}) : Days());
    QCOMPARE(work.fileSeen, fileWritten ? (Days{{day, fileErrand}}) : Days());
    // Requests that depend on the file's new text wait for its save.
    QCOMPARE(described(fileWritten ? work.afterSave : work.steps), steps);
    // The other list must be empty: a resolution puts all its steps on one side of the save.
    QVERIFY((fileWritten ? work.steps : work.afterSave).isEmpty());
}

void TestCalendarSyncWork::answerToVanishedDays_data()
{
    QTest::addColumn<VanishedDays>("answer");
    QTest::addColumn<Days>("fileWrites");
    QTest::addColumn<QStringList>("steps");
    // Each loss is carried to the other side: the file's missing day deletes its event, and the
    // server's missing event empties its day.
    QTest::newRow("copy the loss") << VanishedDays::CopyLoss << Days{{u"20250302"_qs, QString()}}
                                   << QStringList{u"Delete a.ics"_qs};
    // Each loss is undone where it happened: the file gets back 20250301 from the event's text,
    // and the server gets a new event with the text the file still holds.
    QTest::newRow("put back") << VanishedDays::PutBack << Days{{u"20250301"_qs, u"あちら"_qs}}
                              << QStringList{u"Put new こちら"_qs};
}

void TestCalendarSyncWork::answerToVanishedDays()
{
    QFETCH(VanishedDays, answer);
    QFETCH(Days, fileWrites);
    QFETCH(QStringList, steps);
    // The file lost 20250301 whose event is still there; the server lost the event of 20250302.
    SyncPlan plan;
    // The action carries the event's text あちら, the text PutBack writes into the file again.
    plan.actions.append({SyncAction::Kind::Delete, u"20250301"_qs, QString(), first, u"\"e\""_qs, u"あちら"_qs, true});
    // The text the file still holds travels with the action; the new event of PutBack is made from
    // it.
    plan.actions.append({SyncAction::Kind::EmptyErrand, u"20250302"_qs, u"こちら"_qs, {}, {}, {}, false});
    const SyncWork work = workOfPlan(plan, {{first, eventAt(u"あちら"_qs)}}, stamp, answer);
    QCOMPARE(work.fileWrites, fileWrites);
    QCOMPARE(described(work.steps), steps);
}

// An update needs the event's present bytes. If they were not fetched, the day gets no step and is
// counted in daysLeft; with them, the same plan gives one Put and leaves no day over.
void TestCalendarSyncWork::updateOfAnUnreadEventIsLeft()
{
    SyncPlan plan;
    plan.actions.append({SyncAction::Kind::Update, day, u"こちら"_qs, first, u"\"e\""_qs, u"あちら"_qs, true});
    const SyncWork unread = workOfPlan(plan, {}, stamp, VanishedDays::Asked);
    QVERIFY(unread.steps.isEmpty());
    QCOMPARE(unread.daysLeft, 1);
    const SyncWork read = workOfPlan(plan, {{first, eventAt(u"あちら"_qs)}}, stamp, VanishedDays::Asked);
    QCOMPARE(described(read.steps), QStringList{u"Put a.ics こちら"_qs});
    // The comparison above has returned already if the list was empty, so index 0 exists. The step
    // must carry the ETag the plan was made with.
    QCOMPARE(read.steps[0].etag, u"\"e\""_qs);
    QCOMPARE(read.daysLeft, 0);
}

QTEST_GUILESS_MAIN(TestCalendarSyncWork)
#include "tst_calendar_sync_work.moc"
