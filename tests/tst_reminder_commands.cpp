#include "app/clickable_notification.h"
#include "app/daily_reminder.h"
#include "app/reminder_commands.h"
#include "app/reminder_settings.h"
#include "app/tray_residency.h"
#include "app/wake_up_timer.h"
#include "month_view/main_window_menu.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

// The reminder's and the tray's commands on the real windows: staying in the tray or not, closing,
// 終了, and today opened from the reminder.
namespace {

class IdleWakeUpTimer : public WakeUpTimer {
public:
    void armAt(const QDateTime &) override {}
};

QAction *menuItem(TForm1 &window, const QString &text)
{
    for (QAction *action : window.menu().actions())
        if (action->text().startsWith(text))
            return action;
    return nullptr;
}

} // namespace

class ReminderCommandsTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closingEndsTheProgramWhileOff();
    void stayingInTheTray();
    void quitFromTheTrayAsksAboutUnsavedText_data();
    void quitFromTheTrayAsksAboutUnsavedText();
    void noTray();
    void reminderOpensToday();

private:
    void startWith(bool trayAvailable);

    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<ReminderSettings> settings;
    std::unique_ptr<IdleWakeUpTimer> timer;
    std::unique_ptr<ClickableNotification> notification;
    std::unique_ptr<DailyReminder> reminder;
    std::unique_ptr<TrayResidency> tray;
};

void ReminderCommandsTest::init()
{
    config = std::make_unique<QTemporaryDir>();
    settings = std::make_unique<ReminderSettings>(config->filePath(u"hibinowa.conf"_qs));
}

void ReminderCommandsTest::cleanup()
{
    stop();
    tray.reset();
    reminder.reset();
    notification.reset();
    timer.reset();
    settings.reset();
    config.reset();
}

void ReminderCommandsTest::startWith(bool trayAvailable)
{
    start(QDate(2026, 12, 15));
    timer = std::make_unique<IdleWakeUpTimer>();
    notification = std::make_unique<ClickableNotification>();
    reminder = std::make_unique<DailyReminder>(program->clock, program->errands, *settings, *timer, *notification);
    tray = std::make_unique<TrayResidency>(*settings, AutostartEntry(config->path()), u"/opt/My Apps/hibinowa"_qs,
                                           trayAvailable, [] { return u"歯医者"_qs; });
    addReminderCommands(*mainWindow, *reminder, *tray, *settings, *boxes);
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
}

void ReminderCommandsTest::closingEndsTheProgramWhileOff()
{
    startWith(true);
    QAction *item = menuItem(*mainWindow, u"常駐してお知らせ"_qs);
    QVERIFY(item && item->isEnabled() && item->isCheckable() && !item->isChecked());
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(mainWindow->close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!QFile::exists(AutostartEntry(config->path()).path()));
}

void ReminderCommandsTest::stayingInTheTray()
{
    startWith(true);
    const AutostartEntry entry(config->path());
    menuItem(*mainWindow, u"常駐してお知らせ"_qs)->trigger();
    QVERIFY(settings->staysInTray());
    QVERIFY(QFile::exists(entry.path()));
    QVERIFY(tray->icon() && tray->icon()->isVisible());
    QCOMPARE(tray->icon()->toolTip(), u"ヒビノワ: 歯医者"_qs);

    // Closing hides the window; the program goes on.
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(!mainWindow->close());
    QVERIFY(!mainWindow->isVisible());
    QCOMPARE(closed.size(), 0);

    // 「カレンダーを開く」 brings it back.
    QMenu *trayMenu = tray->icon()->contextMenu();
    QCOMPARE(trayMenu->actions().size(), 4);
    QCOMPARE(trayMenu->actions()[0]->text(), u"カレンダーを開く"_qs);
    QCOMPARE(trayMenu->actions()[1]->text(), u"今日の用事"_qs);
    QCOMPARE(trayMenu->actions()[3]->text(), u"終了"_qs);
    trayMenu->actions()[0]->trigger();
    QVERIFY(mainWindow->isVisible());

    // 「終了」 ends the program although closing hides.
    trayMenu->actions()[3]->trigger();
    QCOMPARE(closed.size(), 1);

    // Turned off: the entry and the icon go.
    menuItem(*mainWindow, u"常駐してお知らせ"_qs)->trigger();
    QVERIFY(!settings->staysInTray());
    QVERIFY(!QFile::exists(entry.path()));
    QVERIFY(!tray->icon()->isVisible());
}

void ReminderCommandsTest::quitFromTheTrayAsksAboutUnsavedText_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("キャンセル keeps it running") << MessageBoxAnswer::Cancel << false;
    QTest::newRow("いいえ ends it") << MessageBoxAnswer::No << true;
}

void ReminderCommandsTest::quitFromTheTrayAsksAboutUnsavedText()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(bool, ends);

    settings->setStaysInTray(true);
    startWith(true);
    mainWindow->PanelTitleClick(mainWindow->DayPanels[16]);
    Form2->Memo->setPlainText(u"書きかけ"_qs);
    boxes->questionAnswer = answer;
    QSignalSpy closed(mainWindow, &TForm1::closed);
    tray->icon()->contextMenu()->actions()[3]->trigger();
    QCOMPARE(boxes->texts(), QStringList{u"保存されていない変更があります。保存しますか？"_qs});
    QCOMPARE(closed.size(), ends ? 1 : 0);
    if (!ends) {
        // Still in the tray: closing hides again.
        QVERIFY(!mainWindow->close());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(boxes->boxes.size(), 1);
    }
}

void ReminderCommandsTest::noTray()
{
    settings->setStaysInTray(true); // chosen on a desktop that had one
    startWith(false);
    QAction *item = menuItem(*mainWindow, u"常駐してお知らせ"_qs);
    QVERIFY(item);
    QVERIFY(!item->isEnabled());
    QCOMPARE(item->text(), u"常駐してお知らせ（トレイがありません）"_qs);
    QVERIFY(!item->isChecked());
    QVERIFY(!tray->icon());
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(mainWindow->close());
    QCOMPARE(closed.size(), 1);
}

void ReminderCommandsTest::reminderOpensToday()
{
    startWith(true);
    renderMonth(*mainWindow, u"2027"_qs, u"3"_qs);
    mainWindow->hide();
    program->errands.save(u"20261215"_qs, u"歯医者 15時"_qs);

    emit reminder->openToday();
    QVERIFY(mainWindow->isVisible());
    QCOMPARE(mainWindow->edtyear->text(), u"2026"_qs);
    QCOMPARE(mainWindow->edtmon->text(), u"12"_qs);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->lblDay->text(), u"2026/12/15"_qs);
    QCOMPARE(Form2->Memo->toPlainText(), u"歯医者 15時"_qs);
    QVERIFY(boxes->boxes.isEmpty());
}

QTEST_MAIN(ReminderCommandsTest)
#include "tst_reminder_commands.moc"
