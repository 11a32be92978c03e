// The whole program as main() builds it, through its composition root: what the parts do together
// that none of them does alone.

#include "errand_file/errand_store.h"
#include "foundation/user_settings.h"
#include "reminder/reminder_settings.h"
#include "reminder/tray_residency.h"
#include "window_fixture.h"

#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void trayFollowsTheDay_data();
    void trayFollowsTheDay();
};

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
    // Chosen in an earlier run. The reminder stays off: its notification at midnight is not what
    // this test is about.
    QTemporaryDir config;
    const QString settingsPath = config.filePath(u"hibinowa.conf"_qs);
    {
        UserSettings earlier(settingsPath);
        ReminderSettings chosen(earlier);
        chosen.setRemindsAtAll(false);
        chosen.setStaysInTray(true);
    }

    TestProgram program(firstDay, errandFile.path(), settingsPath, {.trayAvailable = true});
    QVERIFY(program.whole->start(true));
    QSystemTrayIcon *icon = program.whole->tray().icon();
    QVERIFY(icon);
    QCOMPARE(icon->toolTip(), firstToolTip);

    program.clock.turnTo(QDateTime(nextDay, QTime(0, 0)));
    QCOMPARE(icon->toolTip(), nextToolTip);
    QCOMPARE(program.boxes.texts(), QStringList());
}

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
