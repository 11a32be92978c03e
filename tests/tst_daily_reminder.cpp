#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "fixed_clock.h"
#include "foundation/user_settings.h"
#include "foundation/wake_up_timer.h"
#include "private_session_bus.h"
#include "reminder/daily_reminder.h"
#include "reminder/reminder_settings.h"
#include "repeat_rules/repeat_book.h"
#include "ui_common/clickable_notification.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Today's reminder on an injected clock, with its notifications sent to a recording notification
// service on a session bus of the test's own. Tuesday 15 December 2026.
namespace {

const QDate tuesday(2026, 12, 15);
const QString tuesdaysTitle = u"12月15日（火）の用事"_qs;

// Records the moments it is armed for instead of waking anyone.
class RecordingWakeUpTimer : public WakeUpTimer {
public:
    void armAt(const QDateTime &moment) override { armed = moment; }
    QDateTime armed;
};

} // namespace

class DailyReminderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void remindsOnceADay_data();
    void remindsOnceADay();
    void repeatsCountAsTheDaysErrand_data();
    void repeatsCountAsTheDaysErrand();
    void showsTheTextAsItIsWhenDue();
    void markupInTheErrandIsText();
    void noSecondReminderThatDay();
    void oneReminderFromTwoCopies_data();
    void oneReminderFromTwoCopies();
    void clickingOpensToday_data();
    void clickingOpensToday();
    void titles_data();
    void titles();

private:
    // Waits until whatever the reminder sent has reached the service: a sentinel sent after it arrives
    // after it. The sentinel is not kept.
    void settle();
    QList<QStringList> reminders() const;

    std::optional<PrivateSessionBus> bus;
    NotificationRecorder service;
    std::unique_ptr<QTemporaryDir> folder;
    QString settingsPath;
    std::unique_ptr<UserSettings> settingsFile;
    std::unique_ptr<ReminderSettings> settings;
    std::unique_ptr<TestErrandFile> errandFile;
    std::unique_ptr<ErrandStore> errands;
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<RecordingWakeUpTimer> timer;
    std::unique_ptr<ClickableNotification> notification;
    std::unique_ptr<RepeatBook> repeats;
    std::unique_ptr<DailyReminder> reminder;
};

void DailyReminderTest::initTestCase()
{
    bus.emplace();
    QVERIFY2(!bus->address().isEmpty(), "dbus-daemon did not start; scripts/install-deps installs it");
    // Before anything reaches for the session bus: the program's side finds this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    QVERIFY(service.listenOn(bus->address(), u"notification service"_qs));
}

void DailyReminderTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"notification service"_qs);
    bus.reset();
}

void DailyReminderTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    settingsPath = folder->filePath(u"hibinowa.conf"_qs);
    settingsFile = std::make_unique<UserSettings>(settingsPath);
    settings = std::make_unique<ReminderSettings>(*settingsFile);
    errandFile = std::make_unique<TestErrandFile>();
    errands = std::make_unique<ErrandStore>(errandFile->path());
    clock = std::make_unique<FixedClock>(tuesday, QTime(7, 0));
    timer = std::make_unique<RecordingWakeUpTimer>();
    notification = std::make_unique<ClickableNotification>();
    repeats = std::make_unique<RepeatBook>(*errands);
    reminder = std::make_unique<DailyReminder>(*clock, *errands, *repeats, *settings, *timer, *notification);
    service.shown.clear();
}

void DailyReminderTest::cleanup()
{
    reminder.reset();
    notification.reset();
}

void DailyReminderTest::settle()
{
    // Once the reply has come back, the service has recorded what it answered.
    QTRY_VERIFY(notification->lastReply().isFinished());
    const qsizetype before = service.shown.size();
    notification->show(u"sentinel"_qs, QString());
    QTRY_COMPARE(service.shown.size(), before + 1);
    QCOMPARE(service.shown.last().fields.value(2), u"sentinel"_qs);
    service.shown.removeLast();
    QTRY_VERIFY(notification->lastReply().isFinished());
}

QList<QStringList> DailyReminderTest::reminders() const
{
    QList<QStringList> shown;
    for (const NotificationRecorder::Shown &one : service.shown)
        shown << QStringList{one.fields.value(2), one.fields.value(3)};
    return shown;
}

void DailyReminderTest::remindsOnceADay_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QByteArray>("errandFile");
    QTest::addColumn<QTime>("reminderTime"); // invalid: the default
    QTest::addColumn<bool>("remindsAtAll");
    QTest::addColumn<QDate>("lastReminded");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QDateTime>("armedFor"); // invalid: not armed

    const QByteArray dentist = "[20261215]\r\nYouzi=歯医者 15時\r\n";
    const QDateTime eightToday(tuesday, QTime(8, 0));
    const QDateTime eightTomorrow(tuesday.addDays(1), QTime(8, 0));
    QTest::newRow("before the time") << QTime(7, 59, 59) << dentist << QTime() << true << QDate() << false
                                     << eightToday;
    QTest::newRow("at the time") << QTime(8, 0) << dentist << QTime() << true << QDate() << true << eightTomorrow;
    QTest::newRow("started after the time")
        << QTime(13, 5) << dentist << QTime() << true << QDate() << true << eightTomorrow;
    QTest::newRow("shown before a restart")
        << QTime(13, 5) << dentist << QTime() << true << tuesday << false << eightTomorrow;
    QTest::newRow("shown yesterday") << QTime(13, 5) << dentist << QTime() << true << tuesday.addDays(-1) << true
                                     << eightTomorrow;
    QTest::newRow("no errand") << QTime(13, 5) << QByteArray("[20261216]\r\nYouzi=明日\r\n") << QTime() << true
                               << QDate() << false << eightTomorrow;
    QTest::newRow("saved empty") << QTime(13, 5) << QByteArray("[20261215]\r\nYouzi=\r\n") << QTime() << true << QDate()
                                 << false << eightTomorrow;
    QTest::newRow("no errand file") << QTime(13, 5) << QByteArray() << QTime() << true << QDate() << false
                                    << eightTomorrow;
    QTest::newRow("turned off") << QTime(13, 5) << dentist << QTime() << false << QDate() << false << QDateTime();
    QTest::newRow("a time of the user's, before it")
        << QTime(21, 29) << dentist << QTime(21, 30) << true << QDate() << false << QDateTime(tuesday, QTime(21, 30));
    QTest::newRow("a time of the user's, after it") << QTime(21, 30) << dentist << QTime(21, 30) << true << QDate()
                                                    << true << QDateTime(tuesday.addDays(1), QTime(21, 30));
}

void DailyReminderTest::remindsOnceADay()
{
    QFETCH(QTime, now);
    QFETCH(QByteArray, errandFile);
    QFETCH(QTime, reminderTime);
    QFETCH(bool, remindsAtAll);
    QFETCH(QDate, lastReminded);
    QFETCH(bool, shown);
    QFETCH(QDateTime, armedFor);

    if (!errandFile.isEmpty())
        this->errandFile->seed(errandFile);
    if (reminderTime.isValid())
        settings->setReminderTime(reminderTime);
    settings->setRemindsAtAll(remindsAtAll);
    if (lastReminded.isValid())
        settings->setLastReminded(lastReminded);
    clock->time = now;

    reminder->check();
    settle();
    const QList<QStringList> expected{{tuesdaysTitle, u"歯医者 15時"_qs}};
    QCOMPARE(reminders(), shown ? expected : QList<QStringList>());
    QCOMPARE(timer->armed, armedFor);
    QCOMPARE(settings->lastReminded(), shown ? tuesday : lastReminded);
    // A notification that can be clicked through to the calendar.
    if (shown)
        QCOMPARE(service.shown.first().actions, (QStringList{u"default"_qs, u"カレンダーを開く"_qs}));

    // The settings live on: a new start on the same day shows nothing more.
    UserSettings againFile(settingsPath);
    ReminderSettings again(againFile);
    DailyReminder restarted(*clock, *errands, *repeats, again, *timer, *notification);
    service.shown.clear();
    restarted.check();
    settle();
    QVERIFY(reminders().isEmpty());
}

void DailyReminderTest::showsTheTextAsItIsWhenDue()
{
    errands->save(u"20261215"_qs, u"歯医者 15時"_qs);
    clock->time = QTime(7, 30);
    reminder->check();
    // Changed before the time, here or by another copy of the program.
    errands->save(u"20261215"_qs, u"歯医者 16時に変更\r\n保険証を持つ\r\n診察券\r\n会計"_qs);
    clock->time = QTime(8, 0);
    reminder->check();
    settle();
    QCOMPARE(reminders(), (QList<QStringList>{{tuesdaysTitle, u"歯医者 16時に変更\n保険証を持つ\n診察券…"_qs}}));
}

// The reminder's body is the errand's text: "<" and "&" in it are no markup to the desktop.
void DailyReminderTest::markupInTheErrandIsText()
{
    errands->save(u"20261215"_qs, u"<b>歯医者</b> & 眼科"_qs);
    clock->time = QTime(8, 0);
    reminder->check();
    settle();
    QCOMPARE(reminders(), (QList<QStringList>{{tuesdaysTitle, u"&lt;b&gt;歯医者&lt;/b&gt; &amp; 眼科"_qs}}));
}

void DailyReminderTest::noSecondReminderThatDay()
{
    errands->save(u"20261215"_qs, u"歯医者"_qs);
    clock->time = QTime(9, 0);
    reminder->check();
    settle();
    QCOMPARE(reminders().size(), 1);

    errands->save(u"20261215"_qs, u"歯医者のあと買い物"_qs);
    clock->time = QTime(18, 0);
    reminder->check();
    settle();
    QCOMPARE(reminders().size(), 1);

    // The next day has its own.
    errands->save(u"20261216"_qs, u"郵便局"_qs);
    clock->day = tuesday.addDays(1);
    clock->time = QTime(8, 0);
    reminder->check();
    settle();
    QCOMPARE(reminders().last(), (QStringList{u"12月16日（水）の用事"_qs, u"郵便局"_qs}));
}

void DailyReminderTest::oneReminderFromTwoCopies_data()
{
    QTest::addColumn<QDate>("lastReminded"); // before both started; invalid: never
    QTest::addColumn<QTime>("firstCheck");
    QTest::addColumn<QTime>("secondCheck");

    const QDate monday = tuesday.addDays(-1);
    QTest::newRow("both due at the time") << QDate() << QTime(8, 0) << QTime(8, 0);
    QTest::newRow("shown yesterday, both due at the time") << monday << QTime(8, 0) << QTime(8, 0);
    QTest::newRow("both started after the time") << monday << QTime(13, 5) << QTime(13, 5);
    // The second copy's check ran late (its computer paused past the time), after the first had shown it.
    QTest::newRow("one paused past the time") << monday << QTime(8, 0) << QTime(8, 5);
}

// Two copies of the program running for one user, each with its settings object on the same file:
// the day's reminder is shown by one of them. The second copy names the file through a link to its
// folder, so that it reads the file for itself as a copy in another process does (QSettings shares
// what it read among the objects of one process that name the same path).
void DailyReminderTest::oneReminderFromTwoCopies()
{
    QFETCH(QDate, lastReminded);
    QFETCH(QTime, firstCheck);
    QFETCH(QTime, secondCheck);

    errands->save(u"20261215"_qs, u"歯医者"_qs);
    if (lastReminded.isValid())
        settings->setLastReminded(lastReminded);
    QTemporaryDir links;
    const QString linkedFolder = links.filePath(u"settings"_qs);
    QVERIFY(QFile::link(folder->path(), linkedFolder));
    UserSettings secondFile(linkedFolder + u"/hibinowa.conf"_qs);
    ReminderSettings secondSettings(secondFile);
    FixedClock secondClock(tuesday, QTime(7, 0));
    RecordingWakeUpTimer secondTimer;
    ClickableNotification secondNotification;
    DailyReminder second(secondClock, *errands, *repeats, secondSettings, secondTimer, secondNotification);

    clock->time = firstCheck;
    secondClock.time = secondCheck;
    reminder->check();
    second.check();
    QTRY_VERIFY(secondNotification.lastReply().isFinished());
    settle();
    QCOMPARE(reminders(), (QList<QStringList>{{tuesdaysTitle, u"歯医者"_qs}}));
    QCOMPARE(settings->lastReminded(), tuesday);
    QCOMPARE(secondSettings.lastReminded(), tuesday);
    // Both wait for tomorrow's.
    QCOMPARE(timer->armed, QDateTime(tuesday.addDays(1), QTime(8, 0)));
    QCOMPARE(secondTimer.armed, QDateTime(tuesday.addDays(1), QTime(8, 0)));
}

void DailyReminderTest::clickingOpensToday_data()
{
    QTest::addColumn<bool>("ourNotification");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("opens");
    // Each row's notification is clicked properly last, so that a row that opens nothing still ends.

    QTest::newRow("clicked") << true << u"default"_qs << true;
    QTest::newRow("another action") << true << u"dismiss"_qs << false;
    QTest::newRow("another program's notification") << false << u"default"_qs << false;
}

void DailyReminderTest::clickingOpensToday()
{
    QFETCH(bool, ourNotification);
    QFETCH(QString, action);
    QFETCH(bool, opens);

    QSignalSpy openToday(reminder.get(), &DailyReminder::openToday);
    errands->save(u"20261215"_qs, u"歯医者"_qs);
    clock->time = QTime(9, 0);
    reminder->check();
    QTRY_COMPARE(service.shown.size(), 1);
    QTRY_VERIFY(notification->lastReply().isFinished());
    const uint id = notification->lastReply().result().id;
    QCOMPARE(id, 1u);
    QVERIFY(service.invoke(ourNotification ? id : id + 100, action));
    // Signals arrive in the order they were sent: after a click on the reminder itself has been
    // handled, the first one has been too.
    if (!opens)
        QVERIFY(service.invoke(id, u"default"_qs));
    QTRY_VERIFY(!openToday.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(openToday.size(), 1);
}

void DailyReminderTest::titles_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("title");

    QTest::newRow("Tuesday") << tuesday << tuesdaysTitle;
    QTest::newRow("Sunday, one digit") << QDate(2027, 1, 3) << u"1月3日（日）の用事"_qs;
    QTest::newRow("Saturday") << QDate(2026, 10, 31) << u"10月31日（土）の用事"_qs;
}

void DailyReminderTest::titles()
{
    QFETCH(QDate, day);
    QFETCH(QString, title);
    QCOMPARE(DailyReminder::titleFor(day), title);
}

void DailyReminderTest::repeatsCountAsTheDaysErrand_data()
{
    QTest::addColumn<QByteArray>("errandFile");
    QTest::addColumn<QString>("body"); // empty: no reminder

    const QByteArray garbage = "[Repeat-00000001]\r\nRRULE=FREQ=WEEKLY;BYDAY=TU\r\nDTSTART=20261201\r\nUNTIL=\r\n"
                               "HOLIDAYS=KEEP\r\nEXDATE=\r\nYouzi=燃えるゴミ\r\n";
    QTest::newRow("the day's errand and a repeat")
        << "[20261215]\r\nYouzi=歯医者 15時\r\n" + garbage << u"歯医者 15時\n燃えるゴミ（繰り返し）"_qs;
    QTest::newRow("a repeat alone") << garbage << u"燃えるゴミ（繰り返し）"_qs;
    QByteArray skipped = garbage;
    skipped.replace("EXDATE=", "EXDATE=20261215");
    QTest::newRow("a repeat skipping the day") << skipped << QString();
}

void DailyReminderTest::repeatsCountAsTheDaysErrand()
{
    QFETCH(QByteArray, errandFile);
    QFETCH(QString, body);

    this->errandFile->seed(errandFile);
    settings->setRemindsAtAll(true);
    clock->time = QTime(13, 5);
    reminder->check();
    settle();
    const QList<QStringList> expected =
        body.isEmpty() ? QList<QStringList>() : QList<QStringList>{QStringList{tuesdaysTitle, body}};
    QCOMPARE(reminders(), expected);
}

QTEST_GUILESS_MAIN(DailyReminderTest)
#include "tst_daily_reminder.moc"
