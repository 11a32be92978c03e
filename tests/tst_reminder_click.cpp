#include "private_session_bus.h"
#include "reminder/daily_reminder.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

// A click on today's reminder, as the desktop's notification service reports it on a session bus of
// the test's own, with the whole program behind it: the calendar comes up with today in the editor,
// whatever became of the main window meanwhile.
namespace {

// What the environment held for an activation token each time the window's state changed.
class TokenWitness : public QObject {
public:
    QList<QByteArray> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)
            seen << qgetenv("XDG_ACTIVATION_TOKEN");
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class ReminderClickTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void clickBringsTheCalendarUp_data();
    void clickBringsTheCalendarUp();
    void tokenServesOneClick();

private:
    // Shows today's reminder and returns its id, 0 when it was not shown.
    uint remindOfToday();

    std::optional<PrivateSessionBus> bus;
    NotificationRecorder service;
};

void ReminderClickTest::initTestCase()
{
    bus.emplace();
    QVERIFY2(!bus->address().isEmpty(), "dbus-daemon did not start; scripts/install-deps installs it");
    // Before anything reaches for the session bus: the program's side finds this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    QVERIFY(service.listenOn(bus->address(), u"notification service"_qs));
}

void ReminderClickTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"notification service"_qs);
    bus.reset();
}

void ReminderClickTest::cleanup()
{
    stop();
    service.shown.clear();
}

uint ReminderClickTest::remindOfToday()
{
    program->errands.save(u"20261216"_qs, u"歯医者 15時"_qs);
    program->clock.time = QTime(9, 0);
    program->whole->reminder().check();
    ClickableNotification &notification = program->whole->notification();
    if (!QTest::qWaitFor([&] { return !service.shown.isEmpty() && notification.lastReply().isFinished(); }))
        return 0;
    return notification.lastReply().result().id;
}

void ReminderClickTest::clickBringsTheCalendarUp_data()
{
    QTest::addColumn<QString>("windowWas");
    QTest::addColumn<QString>("token");
    QTest::newRow("minimised, with a token") << u"minimised"_qs << u"click-token-1"_qs;
    QTest::newRow("minimised, no token") << u"minimised"_qs << QString();
    QTest::newRow("maximised and minimised") << u"maximised and minimised"_qs << u"click-token-2"_qs;
    QTest::newRow("behind another window") << u"behind"_qs << u"click-token-3"_qs;
    QTest::newRow("hidden in the tray") << u"hidden"_qs << u"click-token-4"_qs;
}

void ReminderClickTest::clickBringsTheCalendarUp()
{
    QFETCH(QString, windowWas);
    QFETCH(QString, token);
    start();
    QVERIFY(program->whole->start());
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
    renderMonth(*mainWindow, u"2027"_qs, u"3"_qs);
    QWidget other;
    if (windowWas == u"minimised"_qs) {
        mainWindow->showMinimized();
    } else if (windowWas == u"maximised and minimised"_qs) {
        mainWindow->showMaximized();
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMinimized);
    } else if (windowWas == u"behind"_qs) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        mainWindow->hide();
    }
    const Qt::WindowStates before = mainWindow->windowState();

    const uint id = remindOfToday();
    QVERIFY(id != 0);
    TokenWitness witness;
    mainWindow->installEventFilter(&witness);
    if (!token.isEmpty())
        QVERIFY(service.giveActivationToken(id, token));
    QVERIFY(service.invoke(id, u"default"_qs));

    QTRY_VERIFY(Form2->isVisible());
    QCOMPARE(Form2->lblDay->text(), u"2026/12/16"_qs);
    QCOMPARE(Form2->Memo->toPlainText(), u"歯医者 15時"_qs);
    QCOMPARE(mainWindow->edtyear->text(), u"2026"_qs);
    QCOMPARE(mainWindow->edtmon->text(), u"12"_qs);
    QVERIFY(mainWindow->isVisible());
    QVERIFY(!mainWindow->isMinimized());
    QCOMPARE(mainWindow->windowState() & Qt::WindowMaximized, before & Qt::WindowMaximized);
    // The editor comes up above the main window and has the focus; the main window is the one behind it.
    QTRY_VERIFY(Form2->isActiveWindow());
    QVERIFY(!other.isActiveWindow());
    // The token was there while the window came up, and is gone from what later programs inherit.
    QVERIFY(!witness.seen.isEmpty() || windowWas == u"behind"_qs);
    for (const QByteArray &seen : std::as_const(witness.seen))
        QCOMPARE(seen, token.toUtf8());
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    QVERIFY(boxes->boxes.isEmpty());
}

// A token goes with the click it came with: a later click without one brings none.
void ReminderClickTest::tokenServesOneClick()
{
    start();
    QVERIFY(program->whole->start());
    const uint id = remindOfToday();
    QVERIFY(id != 0);
    QSignalSpy clicks(&program->whole->notification(), &ClickableNotification::activated);
    QVERIFY(service.giveActivationToken(id, u"first"_qs));
    QVERIFY(service.invoke(id, u"default"_qs));
    QVERIFY(service.giveActivationToken(id + 1, u"another notification's"_qs));
    QVERIFY(service.invoke(id, u"default"_qs));
    QTRY_COMPARE(clicks.size(), 2);
    QCOMPARE(clicks[0].value(0).toString(), u"first"_qs);
    QCOMPARE(clicks[1].value(0).toString(), QString());
}

QTEST_MAIN(ReminderClickTest)
#include "tst_reminder_click.moc"
