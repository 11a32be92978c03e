/*
 * Runs the whole program against one CalDAV server and checks what reaches the server and the
 * month. Each test first keeps an account on a fresh calendar in the settings file, seeds the
 * errand file, starts the program on those settings and answers its password dialog. The order
 * matters: the account has to be saved before start() is given the settings path, and the dialog
 * is looked for after whole->start(). Syncing goes on in the background, so results are polled
 * for, through separate clients where the server is concerned.
 */
#include "app/server_sync.h"
#include "caldav/caldav_client.h"
#include "caldav_servers.h"
#include "month_view/main_window_menu.h"
#include "reminder/tray_residency.h"
#include "sync/calendar_event.h"
#include "sync/calendar_server_account.h"
#include "sync/calendar_sync_settings.h"
#include "window_fixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// The calendar server sync as the program wires it, against a real Radicale: the password asked once a
// run (there is no keyring on the tests' bus), a sync at start-up, 「今すぐ同期」 (Ctrl+R), and a change
// from the server shown on the month.
class ServerSyncTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after each test, failed ones included, so the program is stopped before the next test
    // replaces the settings file.
    void cleanup() { stop(); }

    void syncsWithThePasswordAskedOnce();
    void aCancelledPasswordLeavesSyncOffForTheRun();

private:
    // Keeps an account on a new calendar in the program's settings, as 同期を始める does.
    void keepAnAccount();
    // Answers the password dialog the start-up opens.
    void answerPassword(const std::optional<QString> &password);
    // Asks the server through a client of its own, so the answer does not depend on what the
    // program believes it has sent.
    QList<CalDavMember> eventsOnTheServer();

    // Started once and shared by the tests. The calendar below is the one keepAnAccount() made
    // last, so it means nothing before that call.
    std::unique_ptr<CalDavServer> server;
    CalDavCalendar calendar;
    QString settingsPath;
    QTemporaryDir settingsFolder;
};

namespace {

// Matches the whole caption as the user sees it and gives nullptr if no action has it.
QAction *menuCommand(TForm1 &window, const QString &caption)
{
    for (QAction *action : window.menu().actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

} // namespace

void ServerSyncTest::initTestCase()
{
    server = std::make_unique<CalDavServer>(CalDavServer::Kind::Radicale);
    // A failure here makes QTest skip the tests that follow, so they need not check the server
    // again.
    QVERIFY2(server->problem().isEmpty(), qPrintable(server->problem()));
    settingsPath = settingsFolder.filePath(u"hibinowa.conf"_s);
}

void ServerSyncTest::keepAnAccount()
{
    CalDavClient client;
    const std::optional<CalDavDiscovery> found = awaitCalDav<CalDavDiscovery>(
        [&](auto done) { client.discover(server->root().toString(), server->user(), server->password(), done); });
    QVERIFY(found);
    // The calendar is named after the running test, and each test counts events on its own, so
    // what one test leaves on the server does not disturb the other.
    const std::optional<CalDavCalendar> made = awaitCalDav<CalDavCalendar>(
        [&](auto done) { client.makeCalendar(found->home, u"ヒビノワ %1"_s.arg(QTest::currentTestFunction()), done); });
    QVERIFY(made);
    calendar = *made;
    // Removed before the settings are opened, so nothing kept by an earlier test carries over.
    QFile::remove(settingsPath);
    UserSettings settings(settingsPath);
    // Address, user, calendar and its name are saved, but no password; that is why the program has
    // to ask.
    CalendarSyncSettings(settings).save(
        {server->root().toString(), server->user(), calendar.href, calendar.displayName});
}

void ServerSyncTest::answerPassword(const std::optional<QString> &password)
{
    QDialog *dialog = nullptr;
    // The search is part of the polled condition, so it is repeated until the dialog exists and is
    // visible; the assignment leaves it in the pointer for the lines below.
    QTRY_VERIFY((dialog = mainWindow->findChild<QDialog *>(u"serverPasswordDialog"_s)) && dialog->isVisible());
    QVERIFY(dialog->findChild<QLabel *>(u"passwordQuestion"_s)->text().contains(server->user()));
    // No value presses キャンセル; an empty password would still be entered and confirmed with OK.
    if (password) {
        dialog->findChild<QLineEdit *>(u"passwordField"_s)->setText(*password);
        dialog->findChild<QPushButton *>(u"okButton"_s)->click();
    } else {
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
    }
}

QList<CalDavMember> ServerSyncTest::eventsOnTheServer()
{
    CalDavClient client;
    client.setCredentials(server->user(), server->password());
    // A listing that fails counts as empty, so a test polling for an event simply tries again.
    return awaitCalDav<QList<CalDavMember>>([&](auto done) { client.etags(calendar.href, done); })
        .value_or(QList<CalDavMember>());
}

void ServerSyncTest::syncsWithThePasswordAskedOnce()
{
    keepAnAccount();
    // One errand on one day, hence the single event expected on the server below.
    errandFile->seed("[20261210]\r\nYouzi=会議\r\n");
    start(QDate(2026, 12, 16), {}, settingsPath);
    QVERIFY(program->whole->start());
    answerPassword(server->password());

    // The start-up's sync puts the day's event.
    QTRY_COMPARE_WITH_TIMEOUT(eventsOnTheServer().size(), 1, 30'000);
    QVERIFY(program->whole->serverSync().isOn());
    QVERIFY(program->whole->serverSync().problem().isEmpty());

    // A phone adds an event; 今すぐ同期 brings it onto the month.
    CalDavClient phone;
    phone.setCredentials(server->user(), server->password());
    // resolved() replaces whatever follows the last slash, so the item lands inside the calendar
    // when its href ends in one.
    const QUrl href = calendar.href.resolved(QUrl(u"from-the-phone.ics"_s));
    QVERIFY(awaitCalDav<CalDavStored>([&](auto done) {
        phone.put(href,
                  eventOfErrand(QDate(2026, 12, 18), u"歯医者"_s,
                                QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc())),
                  CalDavPrecondition::newItem(), done);
    }));
    QAction *syncNow = menuCommand(*mainWindow, u"今すぐ同期"_s);
    QVERIFY(syncNow);
    QCOMPARE(syncNow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    syncNow->trigger();
    // The 18th has to be on the page shown for cellOf() to give a cell; the start date above is in
    // the same month.
    const Panel *eighteenth = mainWindow->DayPanels[*mainWindow->shownPage().cellOf(QDate(2026, 12, 18))];
    // The trigger returns before the sync is done, so the tooltip is polled, for longer than the
    // usual five seconds. Once it shows the errand, the stored errand can be checked directly.
    QTRY_COMPARE_WITH_TIMEOUT(eighteenth->toolTip(), u"歯医者"_s, 30'000);
    QCOMPARE(program->errands.errandOf(u"20261218"_s), u"歯医者"_s);
    // Asked once: the dialog asked no more.
    QVERIFY(boxes->boxes.isEmpty());
}

void ServerSyncTest::aCancelledPasswordLeavesSyncOffForTheRun()
{
    keepAnAccount();
    errandFile->seed("[20261210]\r\nYouzi=会議\r\n");
    start(QDate(2026, 12, 16), {}, settingsPath);
    QVERIFY(program->whole->start());
    answerPassword(std::nullopt);

    // Waits for the refusal to be noted as a problem before checking that sync is off.
    QTRY_VERIFY(!program->whole->serverSync().problem().isEmpty());
    QVERIFY(!program->whole->serverSync().isOn());
    menuCommand(*mainWindow, u"今すぐ同期"_s)->trigger();
    // That nothing happens cannot be polled for, so a fixed pause gives an unwanted sync or a
    // second dialog time to appear.
    QTest::qWait(200);
    // The same seeded errand gives one event in the test above; here it has to stay off the
    // server.
    QCOMPARE(eventsOnTheServer().size(), 0);
    QVERIFY(boxes->boxes.isEmpty());
}

QTEST_MAIN(ServerSyncTest)
#include "tst_server_sync.moc"
