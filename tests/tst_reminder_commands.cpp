/*
 * Drives the stay-in-the-tray menu item, the closing of the main window, the tray icon's menu and
 * the reminder's openToday signal on real windows, and checks what is shown, saved and ended. Each
 * test gets an empty settings folder from init, may put an earlier choice into it, and then calls
 * startWith, which builds the program for 15 December 2026 and shows the main window. The return
 * value of close() and the count of closed signals together tell hiding from ending: false and 0
 * when the window only hides, true and 1 when the program ends.
 */
#include "foundation/user_settings.h"
#include "month_view/main_window_menu.h"
#include "reminder/daily_reminder.h"
#include "reminder/reminder_commands.h"
#include "reminder/reminder_settings.h"
#include "reminder/tray_residency.h"
#include "ui_common/clickable_notification.h"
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

// Matches the start of the caption, because the program appends the tray's state to it, as noTray
// shows. Returns the first match, or null when there is none.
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
    void executablePathTheEntryCannotHold_data();
    void executablePathTheEntryCannotHold();
    void reminderOpensToday();

private:
    void startWith(bool trayAvailable, const QByteArray &executablePath = TestProgramOptions().executablePath);
    // Chosen in an earlier run: written to the settings file before the program starts.
    void chooseToStayInTray();
    // These three reach into the running program, so they may be used only after startWith.
    ReminderSettings &settings() const { return program->whole->reminderSettings(); }
    TrayResidency &tray() const { return program->whole->tray(); }
    AutostartEntry entry() const { return AutostartEntry(program->autostartFolder.path()); }

    // Holds the settings file of one test, so that a choice made in one test does not reach the
    // next.
    std::unique_ptr<QTemporaryDir> config;
};

void ReminderCommandsTest::init()
{
    config = std::make_unique<QTemporaryDir>();
}

void ReminderCommandsTest::cleanup()
{
    // The program stops before the folder with its settings file is deleted.
    stop();
    config.reset();
}

void ReminderCommandsTest::chooseToStayInTray()
{
    // Must be the same path that startWith hands to the program, or the choice would go unnoticed.
    UserSettings earlier(config->filePath(u"hibinowa.conf"_qs));
    ReminderSettings(earlier).setStaysInTray(true);
}

void ReminderCommandsTest::startWith(bool trayAvailable, const QByteArray &executablePath)
{
    // Saved before the program starts; stayingInTheTray expects this errand in the icon's tooltip.
    ErrandStore(errandFile->path()).save(u"20261215"_qs, u"歯医者"_qs);
    start(QDate(2026, 12, 15), {.trayAvailable = trayAvailable, .executablePath = executablePath},
          config->filePath(u"hibinowa.conf"_qs));
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
}

void ReminderCommandsTest::closingEndsTheProgramWhileOff()
{
    startWith(true);
    QAction *item = menuItem(*mainWindow, u"常駐してお知らせ"_qs);
    // The settings folder is still empty, so this is the state before the user has chosen
    // anything: offered, but off.
    QVERIFY(item && item->isEnabled() && item->isCheckable() && !item->isChecked());
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(mainWindow->close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!QFile::exists(entry().path()));
}

void ReminderCommandsTest::stayingInTheTray()
{
    startWith(true);
    // Triggering a checkable action toggles it. The setting, the autostart file and the icon all
    // have to follow from this one step.
    menuItem(*mainWindow, u"常駐してお知らせ"_qs)->trigger();
    QVERIFY(settings().staysInTray());
    QVERIFY(QFile::exists(entry().path()));
    QVERIFY(tray().icon() && tray().icon()->isVisible());
    QCOMPARE(tray().icon()->toolTip(), u"ヒビノワ: 歯医者"_qs);

    // Closing hides the window; the program goes on.
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(!mainWindow->close());
    QVERIFY(!mainWindow->isVisible());
    QCOMPARE(closed.size(), 0);

    // 「カレンダーを開く」 brings it back.
    QMenu *trayMenu = tray().icon()->contextMenu();
    // The positions matter: quitFromTheTrayAsksAboutUnsavedText also triggers entry 3. Entry 2 is
    // counted here but not compared.
    QCOMPARE(trayMenu->actions().size(), 4);
    QCOMPARE(trayMenu->actions()[0]->text(), u"カレンダーを開く"_qs);
    QCOMPARE(trayMenu->actions()[1]->text(), u"今日の用事"_qs);
    QCOMPARE(trayMenu->actions()[3]->text(), u"終了"_qs);
    trayMenu->actions()[0]->trigger();
    QVERIFY(mainWindow->isVisible());

    // 「終了」 ends the program although closing hides.
    trayMenu->actions()[3]->trigger();
    // Ending shows as one closed signal, up from 0 after the hiding above. The test's own process
    // runs on, so the same window can still be used to turn the item off.
    QCOMPARE(closed.size(), 1);

    // Turned off: the entry and the icon go.
    menuItem(*mainWindow, u"常駐してお知らせ"_qs)->trigger();
    QVERIFY(!settings().staysInTray());
    QVERIFY(!QFile::exists(entry().path()));
    // The icon object is expected to remain, merely hidden, so it is used here without a null
    // check.
    QVERIFY(!tray().icon()->isVisible());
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

    chooseToStayInTray();
    startWith(true);
    mainWindow->PanelTitleClick(mainWindow->DayPanels[16]);
    // Text changed in the editor and not saved is what the quit below has to ask about.
    Form2->Memo->setPlainText(u"書きかけ"_qs);
    // Set before the quit is triggered, since the question is answered from this value and no user
    // is there to click.
    boxes->questionAnswer = answer;
    QSignalSpy closed(mainWindow, &TForm1::closed);
    tray().icon()->contextMenu()->actions()[3]->trigger();
    QCOMPARE(boxes->texts(), QStringList{u"保存されていない変更があります。保存しますか？"_qs});
    QCOMPARE(closed.size(), ends ? 1 : 0);
    if (!ends) {
        // Still in the tray: closing hides again.
        QVERIFY(!mainWindow->close());
        QCOMPARE(closed.size(), 0);
        // Still the one question from the quit: hiding the window does not ask about the unsaved
        // text again.
        QCOMPARE(boxes->boxes.size(), 1);
    }
}

void ReminderCommandsTest::noTray()
{
    chooseToStayInTray(); // chosen on a desktop that had one
    startWith(false);
    QAction *item = menuItem(*mainWindow, u"常駐してお知らせ"_qs);
    QVERIFY(item);
    QVERIFY(!item->isEnabled());
    QCOMPARE(item->text(), u"常駐してお知らせ（トレイがありません）"_qs);
    // The saved choice is still to stay, but without a tray the item shows as off, and closing
    // below ends the program instead of hiding a window that no icon could bring back.
    QVERIFY(!item->isChecked());
    QVERIFY(!tray().icon());
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QVERIFY(mainWindow->close());
    QCOMPARE(closed.size(), 1);
}

void ReminderCommandsTest::executablePathTheEntryCannotHold_data()
{
    QTest::addColumn<QByteArray>("executablePath");
    QTest::addColumn<QString>("said");

    const QString characters =
        u"自動起動の設定を書き込めません。プログラムの場所に、自動起動の設定に書けない文字が含まれています。"_qs;
    // An autostart entry is read line by line, so a line break in the path would end its Exec line
    // and begin another one.
    QTest::newRow("a line break in a folder name")
        << QByteArray("/home/u/a\nExec=/bin/sh -c evil\n/hibinowa") << characters;
    // The byte 0x93 cannot begin a UTF-8 character, yet here it follows a slash. The column is a
    // QByteArray so that such bytes reach the program unconverted.
    QTest::newRow("a folder name not in UTF-8") << QByteArray("/home/u/\x93\xfa\x96\x7b/hibinowa") << characters;
    QTest::newRow("no path") << QByteArray() << u"自動起動の設定を書き込めません。プログラムの場所がわかりません。"_qs;
}

// Turning it on where the executable's path cannot stand in the autostart entry: nothing is written,
// it stays off, and the box says why.
void ReminderCommandsTest::executablePathTheEntryCannotHold()
{
    QFETCH(QByteArray, executablePath);
    QFETCH(QString, said);

    startWith(true, executablePath);
    QAction *item = menuItem(*mainWindow, u"常駐してお知らせ"_qs);
    item->trigger();
    QCOMPARE(boxes->texts(), QStringList{said});
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Plain);
    QVERIFY(!settings().staysInTray());
    // The trigger has already checked the item by itself, so the program has to uncheck it again
    // after the failed write.
    QVERIFY(!item->isChecked());
    QVERIFY(!QFile::exists(entry().path()));
    // Either outcome will do: an icon never made, or one made and hidden.
    QVERIFY(!tray().icon() || !tray().icon()->isVisible());
}

void ReminderCommandsTest::reminderOpensToday()
{
    startWith(true);
    // Another month and a hidden window, so that the checks below pass only if openToday changes
    // both.
    renderMonth(*mainWindow, u"2027"_qs, u"3"_qs);
    mainWindow->hide();
    // Replaces the text startWith saved for the same day, so the editor must show what the file
    // holds now and not what it held at the start.
    program->errands.save(u"20261215"_qs, u"歯医者 15時"_qs);

    // Emitted by the test itself, without a notification. The checks follow with no waiting, so
    // both windows must be up by the time the emit returns.
    emit program->whole->reminder().openToday(QString());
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
