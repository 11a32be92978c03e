/*
 * Runs the reminder time dialog while its blocking call is under way, then checks both the answer
 * of that call and what the settings file keeps. A timer queued beforehand finds the dialog inside
 * its own event loop, notes what it shows at first, changes both widgets and clicks a button. The
 * kept values are read back through a second settings object on the same file, so the first
 * object's memory cannot stand in for them.
 */
#include "foundation/user_settings.h"
#include "reminder/reminder_settings.h"
#include "reminder/reminder_time_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

// 「お知らせの時刻…」 driven through its widgets while it runs.
class ReminderTimeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void okKeepsTheChoices_data();
    void okKeepsTheChoices();
};

void ReminderTimeDialogTest::okKeepsTheChoices_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("remind");
    QTest::newRow("OK, a new time") << true << true;
    QTest::newRow("OK, no reminders") << true << false;
    QTest::newRow("キャンセル") << false << false;
}

void ReminderTimeDialogTest::okKeepsTheChoices()
{
    QFETCH(bool, ok);
    QFETCH(bool, remind);

    QTemporaryDir folder;
    UserSettings settingsFile(folder.filePath(u"hibinowa.conf"_qs));
    ReminderSettings settings(settingsFile);
    QWidget owner;
    QString shownTime;
    bool shownChecked = false;
    // askReminderTime returns only after the dialog is closed, so the clicks must be queued before
    // it is called.
    QTimer::singleShot(0, &owner, [&] {
        auto *dialog = owner.findChild<QDialog *>(u"reminderTimeDialog"_qs);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"お知らせの時刻"_qs);
        auto *check = dialog->findChild<QCheckBox *>(u"remindsAtAll"_qs);
        auto *time = dialog->findChild<QTimeEdit *>(u"reminderTime"_qs);
        shownTime = time->time().toString(u"HH:mm"_qs);
        shownChecked = check->isChecked();
        QCOMPARE(check->text(), u"今日の用事を知らせる"_qs);
        time->setTime(QTime(21, 30));
        check->setChecked(remind);
        QCOMPARE(time->isEnabled(), remind); // no time to choose without reminders
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(askReminderTime(&owner, settings), ok);
    // A new user: on, at 08:00.
    QCOMPARE(shownTime, u"08:00"_qs);
    QVERIFY(shownChecked);
    UserSettings reopenedFile(folder.filePath(u"hibinowa.conf"_qs));
    ReminderSettings reopened(reopenedFile);
    // The widget was set to 21:30 in every row, so finding 08:00 after キャンセル proves that the
    // choice was dropped.
    QCOMPARE(reopened.reminderTime(), ok ? QTime(21, 30) : QTime(8, 0));
    QCOMPARE(reopened.remindsAtAll(), ok ? remind : true);
}

QTEST_MAIN(ReminderTimeDialogTest)
#include "tst_reminder_time_dialog.moc"
