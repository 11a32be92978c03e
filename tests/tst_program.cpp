// The whole program as main() builds it, through its composition root: what the parts do together
// that none of them does alone.

#include "errand_file/errand_store.h"
#include "foundation/user_settings.h"
#include "month_view/main_window_menu.h"
#include "reminder/autostart_entry.h"
#include "reminder/daily_reminder.h"
#include "reminder/reminder_settings.h"
#include "reminder/tray_residency.h"
#include "window_fixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void trayFollowsTheDay_data();
    void trayFollowsTheDay();
    void startedBeforeTheTray_data();
    void startedBeforeTheTray();
    void reminderComesAfterTheFirstFrame();
};

namespace {

// Chosen in an earlier run: staying in the tray, with the reminder off. Returns the settings file.
QString staysInTrayWithoutReminders(const QTemporaryDir &config)
{
    const QString settingsPath = config.filePath(u"hibinowa.conf"_qs);
    UserSettings earlier(settingsPath);
    ReminderSettings chosen(earlier);
    chosen.setRemindsAtAll(false);
    chosen.setStaysInTray(true);
    return settingsPath;
}

QAction *stayInTrayItem(TForm1 &window)
{
    for (QAction *action : window.menu().actions())
        if (action->text().startsWith(u"常駐してお知らせ"_qs))
            return action;
    return nullptr;
}

} // namespace

void ProgramTest::trayFollowsTheDay_data()
{
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QString>("firstErrand"); // empty: none
    QTest::addColumn<QString>("nextErrand");  // of the day after, empty: none
    QTest::addColumn<QString>("firstToolTip");
    QTest::addColumn<QString>("nextToolTip");

    const QString none = u"ヒビノワ: 今日の用事はありません"_qs;
    QTest::newRow("errand to errand") << QDate(2026, 12, 15) << u"歯医者"_qs << u"買い物"_qs << u"ヒビノワ: 歯医者"_qs
                                      << u"ヒビノワ: 買い物"_qs;
    QTest::newRow("errand to none") << QDate(2026, 12, 15) << u"歯医者"_qs << QString() << u"ヒビノワ: 歯医者"_qs
                                    << none;
    QTest::newRow("none to errand") << QDate(2026, 12, 15) << QString() << u"買い物"_qs << none
                                    << u"ヒビノワ: 買い物"_qs;
    QTest::newRow("Dec→Jan") << QDate(2026, 12, 31) << u"大掃除"_qs << u"初詣"_qs << u"ヒビノワ: 大掃除"_qs
                             << u"ヒビノワ: 初詣"_qs;
}

// Started with the desktop to stay in the tray, the program shows the day's errand in the tray
// icon's tooltip, and the next day's from midnight on.
void ProgramTest::trayFollowsTheDay()
{
    QFETCH(QDate, firstDay);
    QFETCH(QString, firstErrand);
    QFETCH(QString, nextErrand);
    QFETCH(QString, firstToolTip);
    QFETCH(QString, nextToolTip);

    TestErrandFile errandFile;
    const QDate nextDay = firstDay.addDays(1);
    if (!firstErrand.isEmpty())
        ErrandStore(errandFile.path()).save(firstDay.toString(u"yyyyMMdd"_qs), firstErrand);
    if (!nextErrand.isEmpty())
        ErrandStore(errandFile.path()).save(nextDay.toString(u"yyyyMMdd"_qs), nextErrand);
    // The reminder stays off: its notification at midnight is not what this test is about.
    QTemporaryDir config;
    const QString settingsPath = staysInTrayWithoutReminders(config);

    TestProgram program(firstDay, errandFile.path(), settingsPath, {.trayAvailable = true});
    QVERIFY(program.whole->start(true));
    QSystemTrayIcon *icon = program.whole->tray().icon();
    QVERIFY(icon);
    QCOMPARE(icon->toolTip(), firstToolTip);

    program.clock.turnTo(QDateTime(nextDay, QTime(0, 0)));
    QCOMPARE(icon->toolTip(), nextToolTip);
    QCOMPARE(program.boxes.texts(), QStringList());
}

void ProgramTest::startedBeforeTheTray_data()
{
    QTest::addColumn<bool>("openedWhileWaiting"); // from the reminder, then closed

    QTest::newRow("the tray comes") << false;
    QTest::newRow("the window opened and closed before the tray comes") << true;
}

// Started with the desktop (--tray) seconds before the desktop's tray is there, as at login: the
// program stays without a window and keeps running, and its icon shows as soon as the tray comes,
// with today's errand in its tooltip.
void ProgramTest::startedBeforeTheTray()
{
    QFETCH(bool, openedWhileWaiting);

    TestErrandFile errandFile;
    const QDate today(2026, 12, 15);
    ErrandStore(errandFile.path()).save(u"20261215"_qs, u"歯医者"_qs);
    QTemporaryDir config;
    const QString settingsPath = staysInTrayWithoutReminders(config);

    TestProgram program(today, errandFile.path(), settingsPath, {.trayAvailable = false});
    QSignalSpy closed(program.Form1, &TForm1::closed);
    QVERIFY(program.whole->start(true));
    QVERIFY(!program.Form1->isVisible());
    QVERIFY(program.tray.lookingOut);
    QVERIFY(!program.whole->tray().icon());
    QAction *item = stayInTrayItem(*program.Form1);
    QVERIFY(item);
    QCOMPARE(item->text(), u"常駐してお知らせ（トレイを待っています）"_qs);
    QVERIFY(item->isChecked() && item->isEnabled());

    if (openedWhileWaiting) {
        emit program.whole->reminder().openToday(QString());
        QVERIFY(program.Form1->isVisible());
        // Closing hides it: the program goes on for tomorrow's reminder.
        QVERIFY(!program.Form1->close());
        QVERIFY(!program.Form1->isVisible());
    }
    QCOMPARE(closed.size(), 0);

    program.tray.appear();
    QSystemTrayIcon *icon = program.whole->tray().icon();
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->toolTip(), u"ヒビノワ: 歯医者"_qs);
    QVERIFY(!program.Form1->isVisible());
    QCOMPARE(item->text(), u"常駐してお知らせ"_qs);
    QVERIFY(item->isChecked() && item->isEnabled());
    QVERIFY(QFile::exists(AutostartEntry(program.autostartFolder.path()).path()));
    QVERIFY(!program.Form1->close());
    QCOMPARE(closed.size(), 0);
    QCOMPARE(program.boxes.texts(), QStringList());
}

// At start-up today's reminder, which reads the errand file, waits for the window's first frame.
void ProgramTest::reminderComesAfterTheFirstFrame()
{
    TestErrandFile errandFile;
    ErrandStore(errandFile.path()).save(u"20261216"_qs, u"歯医者"_qs);
    TestProgram program(QDate(2026, 12, 16), errandFile.path(), QString(), {.marks = TForm1::Marks::AfterFirstFrame});
    ReminderSettings &settings = program.whole->reminderSettings();
    QVERIFY(program.whole->start());
    QCOMPARE(settings.lastReminded(), QDate());
    QVERIFY(QTest::qWaitForWindowExposed(program.Form1));
    QTRY_COMPARE(settings.lastReminded(), QDate(2026, 12, 16));
    QVERIFY(program.boxes.boxes.isEmpty());
}

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
