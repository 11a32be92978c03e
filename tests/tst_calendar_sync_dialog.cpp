// 「カレンダーサーバーと同期」 driven through its controls against a real Radicale on the loopback: the
// calendars found from the server's root, failures said in the dialog, a new calendar made, 同期を始める
// with the account it hands on, how the last sync ended, and 同期をやめる. The keyring is a session bus of
// the test's own without a Secret Service, so the password is kept for the run only.

#include "caldav/caldav_client.h"
#include "caldav_servers.h"
#include "foundation/user_settings.h"
#include "message_box_recorder.h"
#include "private_session_bus.h"
#include "sync/calendar_sync_dialog.h"
#include "sync/calendar_sync_settings.h"
#include "sync/password_keeper.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

// Upper limit for one wait on the server or the keeper. qWaitFor returns as soon as its condition
// holds, so a passing run never sits the minute out; only an answer that fails to come costs that
// long.
constexpr int networkPatienceMs = 60'000;

// Has to equal the dialog's list entry to the letter: choose() matches whole texts and ends the
// run when nothing matches, and listsTheCalendarsFoundFromTheRoot compares the first row with it.
const QString makeNewEntry = QStringLiteral("新しいカレンダー「ヒビノワ」を作る");

// What the program's side sees: its settings, keyring and boxes, the hooks' calls, and the dialog.
struct Program {
    // The order of the members matters. They are built from top to bottom, so the folder exists
    // before userSettings takes a path in it, and userSettings before settings. The dialog comes
    // last and is therefore destroyed first, while the settings, keeper and boxes it was given are
    // still alive.
    QTemporaryDir folder;
    UserSettings userSettings{folder.filePath(QStringLiteral("hibinowa.conf"))};
    CalendarSyncSettings settings{userSettings};
    PasswordKeeper keeper;
    MessageBoxRecorder boxes;
    struct Started {
        CalendarServerAccount account;
        QString password;
    };
    QList<Started> started;
    int stopped = 0;
    std::unique_ptr<CalendarSyncDialog> dialog;

    // Separate from construction so that a test can save an account or keep a password first and
    // have the dialog built on that state. The hooks capture `this`, so the Program must stay
    // where it is for as long as the dialog lives.
    void open()
    {
        dialog = std::make_unique<CalendarSyncDialog>(
            settings, keeper, boxes,
            CalendarSyncHooks{[this](const CalendarServerAccount &account, const QString &password) {
                                  started.append({account, password});
                              },
                              [this] { ++stopped; }});
        dialog->show();
    }

    // Looks through the whole widget tree by type and object name, hidden pages included, so a
    // control is found whether or not its page is showing. A missing one ends the run through
    // qFatal, which is why callers use the result without a null check.
    template <typename Widget> Widget *find(const QString &name) const
    {
        auto *widget = dialog->findChild<Widget *>(name);
        if (!widget)
            qFatal("no %s in the sync dialog", qPrintable(name));
        return widget;
    }
    QString text(const QString &label) const { return find<QLabel>(label)->text(); }

    void type(const QString &field, const QString &text)
    {
        auto *edit = find<QLineEdit>(field);
        // With everything selected, the insert below replaces the field's old content; without
        // this the new text would be added at the cursor.
        edit->selectAll();
        // As typed: textEdited follows, as from the keyboard (QTest types ASCII only).
        edit->insert(text);
    }

    // Fills the fields and presses 接続する; true once the answer is in. The button is off meanwhile.
    bool connectWith(const QString &server, const QString &user, const QString &password)
    {
        type(u"serverField"_qs, server);
        type(u"userField"_qs, user);
        type(u"passwordField"_qs, password);
        auto *connectButton = find<QPushButton>(u"connectButton"_qs);
        QTest::mouseClick(connectButton, Qt::LeftButton);
        // The wait below takes an enabled button as the sign that the answer came. Were the button
        // still enabled right after the click, that wait would end at once and the test would look
        // at the dialog before the server had replied.
        if (connectButton->isEnabled()) {
            qWarning("接続する stayed enabled while connecting");
            return false;
        }
        // The button comes back after a refusal as well as after a success, so true only means
        // that the attempt is over. Callers read the status text or the list to learn how it went.
        return QTest::qWaitFor([connectButton] { return connectButton->isEnabled(); }, networkPatienceMs);
    }

    QStringList listed() const
    {
        QStringList entries;
        const auto *list = find<QListWidget>(u"calendarList"_qs);
        for (int row = 0; row < list->count(); ++row)
            entries << list->item(row)->text();
        return entries;
    }
    void choose(const QString &entry)
    {
        auto *list = find<QListWidget>(u"calendarList"_qs);
        // Exact matching keeps a name that merely contains the entry from being picked. Among
        // several calendars of the same name, the first row is taken.
        const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
        if (found.isEmpty())
            qFatal("no %s in the list", qPrintable(entry));
        list->setCurrentItem(found.first());
    }
    // Presses 同期を始める; true once the start hook was called.
    bool startSync()
    {
        // Taken before the click, so a hook called during the click itself is counted too, and one
        // from an earlier start is not mistaken for this one.
        const qsizetype before = started.size();
        QTest::mouseClick(find<QPushButton>(u"startButton"_qs), Qt::LeftButton);
        return QTest::qWaitFor([&] { return started.size() > before; }, networkPatienceMs);
    }
};

} // namespace

class TestCalendarSyncDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs the slots in the order declared here, against one server. The calendar that
    // startWithANewCalendar makes is therefore still there for the slots after it.
    void listsTheCalendarsFoundFromTheRoot();
    // Qt Test pairs a slot ending in _data with the slot of the same name without the ending, and
    // runs that one once for each row.
    void connectionFailureSaidInTheDialog_data();
    void connectionFailureSaidInTheDialog();
    void startWithANewCalendar();
    void startWithACalendarThere();
    void opensOnWhatIsSynced();
    void lastOutcome_data();
    void lastOutcome();
    void stopAfterTheQuestion_data();
    void stopAfterTheQuestion();
    void everyControlNamed();

private:
    // Those of the server's calendars named `name`.
    QList<CalDavCalendar> calendarsNamed(const QString &name);
    void saveAccount(Program &program) const;

    PrivateSessionBus bus_;
    std::unique_ptr<CalDavServer> radicale_;
    // Address of the calendar 仕事, learnt when initTestCase makes it. The saved accounts and the
    // keeper's entries in these tests use it to identify the calendar.
    QUrl work_;
};

void TestCalendarSyncDialog::initTestCase()
{
    QVERIFY2(!bus_.address().isEmpty(), "dbus-daemon did not start");
    // Set before the first Program, and with it the first PasswordKeeper, is built. A keeper that
    // connected earlier could reach the session bus of the person running the tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
    radicale_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Radicale);
    QVERIFY2(radicale_->problem().isEmpty(), qPrintable(radicale_->problem()));

    // Two calendars there before the dialog first connects.
    CalDavClient client;
    // The client answers through a callback. The optional stays empty until then, so has_value()
    // tells that an answer came and ok() whether it was a good one.
    std::optional<CalDavResult<CalDavDiscovery>> found;
    client.discover(radicale_->root().toString(), radicale_->user(), radicale_->password(),
                    [&](const CalDavResult<CalDavDiscovery> &result) { found = result; });
    QVERIFY(QTest::qWaitFor([&] { return found.has_value(); }, networkPatienceMs));
    // The message may be evaluated even when the check passes, so failure() is asked for only when
    // there is one.
    QVERIFY2(found->ok(), qPrintable(found->ok() ? QString() : found->failure().sentence));
    for (const QString &name : {u"仕事"_qs, u"家族"_qs}) {
        // Declared inside the loop so that each calendar starts with an empty answer. One shared
        // by both would still hold 仕事's result, and the wait for 家族 would end at once.
        std::optional<CalDavResult<CalDavCalendar>> made;
        client.makeCalendar(found->value().home, name,
                            [&](const CalDavResult<CalDavCalendar> &result) { made = result; });
        QVERIFY(QTest::qWaitFor([&] { return made.has_value(); }, networkPatienceMs));
        QVERIFY2(made->ok(), qPrintable(name));
        if (name == u"仕事")
            work_ = made->value().href;
    }
}

void TestCalendarSyncDialog::cleanupTestCase()
{
    radicale_.reset();
}

// Asks the server through a client of its own, so that tests check what is really stored there and
// not what the dialog says. A failed or late discovery also gives an empty list. After a start
// this cannot pass for success, because startWithANewCalendar then expects at least one calendar.
QList<CalDavCalendar> TestCalendarSyncDialog::calendarsNamed(const QString &name)
{
    CalDavClient client;
    std::optional<CalDavResult<CalDavDiscovery>> found;
    client.discover(radicale_->root().toString(), radicale_->user(), radicale_->password(),
                    [&](const CalDavResult<CalDavDiscovery> &result) { found = result; });
    if (!QTest::qWaitFor([&] { return found.has_value(); }, networkPatienceMs) || !found->ok())
        return {};
    QList<CalDavCalendar> named;
    for (const CalDavCalendar &calendar : found->value().calendars)
        if (calendar.displayName == name)
            named << calendar;
    return named;
}

// Puts the account straight into the settings without connecting. Call it before open() to have
// the dialog start on the page of a sync that is on. No password is stored here; a test that needs
// one gives it to the keeper itself.
void TestCalendarSyncDialog::saveAccount(Program &program) const
{
    program.settings.save({radicale_->root().toString(), radicale_->user(), work_, u"仕事"_qs});
}

void TestCalendarSyncDialog::listsTheCalendarsFoundFromTheRoot()
{
    Program program;
    program.open();
    // The settings file is new and empty, so the dialog has to open on the page for connecting,
    // with nothing to start until a list has arrived.
    QVERIFY(!program.dialog->showsSyncOn());
    QVERIFY(!program.find<QPushButton>(u"startButton"_qs)->isEnabled());
    QVERIFY(program.connectWith(radicale_->root().toString(), radicale_->user(), radicale_->password()));

    const QStringList listed = program.listed();
    QVERIFY(!listed.isEmpty());
    QCOMPARE(listed.first(), makeNewEntry);
    QVERIFY2(listed.contains(u"仕事"_qs) && listed.contains(u"家族"_qs), qPrintable(listed.join(u" / ")));
    QVERIFY(program.boxes.boxes.isEmpty());
    QVERIFY(program.find<QPushButton>(u"startButton"_qs)->isEnabled());
}

void TestCalendarSyncDialog::connectionFailureSaidInTheDialog_data()
{
    // Where this is true the server column stays empty and the test uses the address of the
    // running Radicale.
    QTest::addColumn<bool>("toRadicale");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("said");
    // The expected sentences come from the same CalDavFailure functions as the client's, so the
    // rows check that the dialog passes the right failure on, not how it is worded.
    QTest::newRow("wrong password") << true << QString() << u"kamo-nasu 8"_qs
                                    << CalDavFailure::wrongCredentials().sentence;
    QTest::newRow("http:// to another machine") << false << u"http://cloud.example.org/"_qs << u"kamo-nasu 7"_qs
                                                << CalDavFailure::insecureAddress(u"cloud.example.org"_qs).sentence;
}

void TestCalendarSyncDialog::connectionFailureSaidInTheDialog()
{
    QFETCH(bool, toRadicale);
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, said);
    Program program;
    program.open();
    QVERIFY(program.connectWith(toRadicale ? radicale_->root().toString() : server, radicale_->user(), password));
    QCOMPARE(program.text(u"connectionStatus"_qs), said);
    QVERIFY(program.boxes.boxes.isEmpty());
    // A failed connection must leave nothing to choose and nothing to start, and the start hook
    // must not have been called.
    QVERIFY(program.listed().isEmpty());
    QVERIFY(!program.find<QPushButton>(u"startButton"_qs)->isEnabled());
    QVERIFY(program.started.isEmpty());
}

void TestCalendarSyncDialog::startWithANewCalendar()
{
    // Counted first because the check further down is relative: none before means one after, two
    // before means three.
    const qsizetype before = calendarsNamed(u"ヒビノワ"_qs).size();
    Program program;
    program.open();
    QVERIFY(program.connectWith(radicale_->root().toString(), radicale_->user(), radicale_->password()));
    program.choose(makeNewEntry);
    QVERIFY(program.startSync());

    QCOMPARE(program.started.size(), 1);
    const CalendarServerAccount account = program.started[0].account;
    QCOMPARE(program.started[0].password, radicale_->password());
    QCOMPARE(account.serverAddress, radicale_->root().toString());
    QCOMPARE(account.user, radicale_->user());
    QCOMPARE(account.calendarName, u"ヒビノワ"_qs);
    const QList<CalDavCalendar> made = calendarsNamed(u"ヒビノワ"_qs);
    QCOMPARE(made.size(), before + 1);
    // Names may repeat on a server, so the account handed on is matched by its address: it must
    // point at one of the calendars really there.
    QVERIFY(
        std::any_of(made.begin(), made.end(), [&](const CalDavCalendar &one) { return one.href == account.calendar; }));

    // load() gives an optional, empty when nothing is saved, and QCOMPARE wants the same type on
    // both sides, hence the wrapping.
    QCOMPARE(program.settings.load(), std::optional(account));
    QVERIFY(program.dialog->showsSyncOn());
    QCOMPARE(program.text(u"keyringNote"_qs), u"パスワードを保存できません（キーリングがありません）"_qs);
    QCOMPARE(program.text(u"calendarShown"_qs), u"カレンダー: ヒビノワ"_qs);
    // The password stays with the keeper, not in the hidden page's field.
    QVERIFY(program.find<QLineEdit>(u"passwordField"_qs)->text().isEmpty());
}

void TestCalendarSyncDialog::startWithACalendarThere()
{
    Program program;
    program.open();
    QVERIFY(program.connectWith(radicale_->root().toString(), radicale_->user(), radicale_->password()));
    program.choose(u"仕事"_qs);
    QVERIFY(program.startSync());

    // The server address is expected just as it was typed, not the calendar home that discovery
    // led to.
    const CalendarServerAccount expected{radicale_->root().toString(), radicale_->user(), work_, u"仕事"_qs};
    QCOMPARE(program.started.size(), 1);
    QCOMPARE(program.started[0].account, expected);
    QCOMPARE(program.settings.load(), std::optional(expected));
    // The password is there for the next sync of this run, though no keyring kept it.
    std::optional<std::optional<QString>> kept;
    // Two optionals with two meanings: the outer one is filled when the keeper answers, the inner
    // one when it has a password. The wait looks at the outer one only, so a keeper that answers
    // "none" fails the comparison and not the wait.
    program.keeper.find(expected.user, expected.calendar, [&](std::optional<QString> found) { kept = found; });
    QVERIFY(QTest::qWaitFor([&] { return kept.has_value(); }, networkPatienceMs));
    QCOMPARE(*kept, std::optional(radicale_->password()));
}

void TestCalendarSyncDialog::opensOnWhatIsSynced()
{
    Program program;
    saveAccount(program);
    program.open();
    QVERIFY(program.dialog->showsSyncOn());
    QCOMPARE(program.text(u"serverShown"_qs), u"サーバー: "_qs + radicale_->root().toString());
    QCOMPARE(program.text(u"calendarShown"_qs), u"カレンダー: 仕事"_qs);
    // No outcome has been given to this dialog yet, so the line must say so and not show an empty
    // time.
    QCOMPARE(program.text(u"lastSync"_qs), u"まだ同期していません"_qs);
    QVERIFY(program.find<QPushButton>(u"stopButton"_qs)->isVisible());
}

void TestCalendarSyncDialog::lastOutcome_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("shown");
    // Seconds are dropped and not rounded up: 10:15:42 is shown as 10:15.
    QTest::newRow("synced") << true << QString() << QDateTime(QDate(2026, 12, 17), QTime(10, 15, 42))
                            << u"最後の同期: 2026/12/17 10:15"_qs;
    // Midnight on 1 January shows that month, day, hour and minute are padded to two digits and
    // that the year is the new one.
    QTest::newRow("synced in the first minute of a year")
        << true << QString() << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << u"最後の同期: 2027/01/01 00:00"_qs;
    QTest::newRow("failed") << false << u"ユーザー名かパスワードが違います"_qs
                            << QDateTime(QDate(2026, 12, 17), QTime(9, 5))
                            << u"同期できませんでした（2026/12/17 09:05）: ユーザー名かパスワードが違います"_qs;
}

void TestCalendarSyncDialog::lastOutcome()
{
    QFETCH(bool, ok);
    QFETCH(QString, failure);
    QFETCH(QDateTime, when);
    QFETCH(QString, shown);
    Program program;
    saveAccount(program);
    program.open();
    program.dialog->showOutcome(ok, failure, when);
    QCOMPARE(program.text(u"lastSync"_qs), shown);
    // The label's accessible name has to change with its text, or a screen reader would go on
    // reading the earlier outcome.
    QCOMPARE(program.find<QLabel>(u"lastSync"_qs)->accessibleName(), shown);
}

void TestCalendarSyncDialog::stopAfterTheQuestion_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<bool>("stops");
    QTest::newRow("同期をやめる") << MessageBoxAnswer::Yes << true;
    QTest::newRow("キャンセル") << MessageBoxAnswer::Cancel << false;
}

void TestCalendarSyncDialog::stopAfterTheQuestion()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(bool, stops);
    Program program;
    saveAccount(program);
    std::optional<PasswordKeeper::Kept> kept;
    // Kept under the same user and calendar as the saved account. Without it the last check would
    // find no password after either answer and so would prove nothing about 同期をやめる. What the
    // keeper reports is not checked here, only that it is done.
    program.keeper.keep(radicale_->user(), work_, radicale_->password(),
                        [&](PasswordKeeper::Kept given) { kept = given; });
    QVERIFY(QTest::qWaitFor([&] { return kept.has_value(); }, networkPatienceMs));
    program.open();
    // The answer must be in place before the click, as the checks that follow do not wait for
    // anything.
    program.boxes.questionAnswer = answer;
    QTest::mouseClick(program.find<QPushButton>(u"stopButton"_qs), Qt::LeftButton);

    QCOMPARE(program.boxes.boxes.size(), 1);
    QCOMPARE(program.boxes.boxes[0].kind, MessageBoxKind::Question);
    QCOMPARE(program.boxes.boxes[0].buttons, (QStringList{u"同期をやめる"_qs, QString(), u"キャンセル"_qs}));
    // Yes has to undo everything together: the hook is called once, the page changes, and the
    // saved account and the password go. Cancel must leave all of these as they were.
    QCOMPARE(program.stopped, stops ? 1 : 0);
    QCOMPARE(program.dialog->showsSyncOn(), !stops);
    QCOMPARE(program.settings.load().has_value(), !stops);
    std::optional<std::optional<QString>> password;
    program.keeper.find(radicale_->user(), work_, [&](std::optional<QString> found) { password = found; });
    QVERIFY(QTest::qWaitFor([&] { return password.has_value(); }, networkPatienceMs));
    QCOMPARE(password->has_value(), !stops);
}

void TestCalendarSyncDialog::everyControlNamed()
{
    Program program;
    saveAccount(program);
    program.open();
    // Both pages: the one of a sync that is on, and, after 同期をやめる, the one to start another.
    for (int page = 0; page < 2; ++page) {
        for (const QWidget *control : program.dialog->findChildren<QWidget *>()) {
            // Labels and whatever can take the focus are examined; plain containers that do
            // neither are passed over.
            if (control->focusPolicy() == Qt::NoFocus && !qobject_cast<const QLabel *>(control))
                continue;
            if (qobject_cast<const QLabel *>(control) && control->objectName().isEmpty())
                continue; // a field's caption, whose buddy the caption names
            // Object names are demanded on hidden pages too, but accessible names only of what is
            // visible. That is why the loop needs a pass with each page showing.
            QVERIFY2(!control->objectName().isEmpty(), control->metaObject()->className());
            if (control->isVisible())
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
        // After the first pass this ends the sync, which brings up the other page for the second.
        program.boxes.questionAnswer = MessageBoxAnswer::Yes;
        QTest::mouseClick(program.find<QPushButton>(u"stopButton"_qs), Qt::LeftButton);
    }
    QVERIFY(!program.dialog->showsSyncOn());
}

// Creates a QApplication, which widgets need, and runs the slots. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestCalendarSyncDialog)
#include "tst_calendar_sync_dialog.moc"
