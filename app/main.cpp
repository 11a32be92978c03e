#include "app/attention.h"
#include "app/autostart_entry.h"
#include "app/changes_elsewhere.h"
#include "app/clickable_notification.h"
#include "app/clock.h"
#include "app/conflict_copy_merging.h"
#include "app/daily_reminder.h"
#include "app/form_building.h"
#include "app/handler_guard.h"
#include "app/message_box.h"
#include "app/reminder_commands.h"
#include "app/reminder_settings.h"
#include "app/text_conversions.h"
#include "app/tray_residency.h"
#include "app/wake_up_timer.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/atomic_file_save.h"
#include "errand_file/errand_file_path.h"
#include "errand_file/errand_file_watcher.h"
#include "errand_file/errand_store.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Closing the main window ends the program, also while the day editor is open.
    application.setQuitOnLastWindowClosed(false);
    // --tray: started with the desktop to stay in the tray, without a window until the user asks.
    const bool startInTray = application.arguments().contains(QStringLiteral("--tray"));
    ignoreFileSizeLimitSignal();

    MessageBoxes boxes;
    const std::optional<QByteArray> errandPath = errandFilePath();
    ErrandStore errands(errandPath);
    // Another running copy's saves and a sync tool's, told from the program's own.
    std::unique_ptr<ErrandFileWatcher> watcher;
    if (errands.knowsItsFile())
        watcher = std::make_unique<ErrandFileWatcher>(*errandPath);
    const Clock clock;
    const CountdownClock countdownClock;
    Attention attention;
    ViewPreferences preferences;

    ReminderSettings reminderSettings;
    WakeUpTimer wakeUp;
    ClickableNotification notification;
    DailyReminder reminder(clock, errands, reminderSettings, wakeUp, notification);
    TrayResidency tray(reminderSettings, AutostartEntry(AutostartEntry::userConfigFolder()),
                       QCoreApplication::applicationFilePath(), QSystemTrayIcon::isSystemTrayAvailable(),
                       [&] { return errands.errandOf(FormatDateTime(QStringLiteral("yyyymmdd"), clock.today())); });

    // The day editor is made first so that the main window is given it; the main window becomes its
    // owner and deletes it.
    std::unique_ptr<TForm1> Form1;
    const bool started = runGuarded(boxes, [&] {
        auto Form2 = std::make_unique<TForm2>(errands, boxes, countdownClock, attention);
        Form1 = std::make_unique<TForm1>(errands, boxes, clock, preferences, *Form2, TForm1::Marks::AfterFirstFrame);
        if (watcher)
            followChangesElsewhere(*watcher, errands, *Form1, *Form2, boxes);
        Form2.release();
        QObject::connect(Form1.get(), &TForm1::closed, &application, &QApplication::quit);
        addReminderCommands(*Form1, reminder, tray, reminderSettings, boxes);
        // Without the tray to come back from, a window is shown whatever was asked.
        if (!(startInTray && tray.isOn()))
            Form1->show();
    });
    if (!started)
        return 0;
    if (!errands.knowsItsFile())
        boxes.showMessageBox(MessageBoxKind::Error,
                             QStringLiteral("用事のファイルの場所がわかりません。用事を保存することはできません"));

    // A synced folder's conflict copies, now and as they appear: the window stays above the main window.
    ConflictCopyMerging conflictCopies(errandPath, *Form1, boxes, clock);
    QObject::connect(&conflictCopies, &ConflictCopyMerging::merged, Form1.get(),
                     guarded(boxes, Form1.get(), &TForm1::showErrandMarks));
    if (watcher)
        conflictCopies.watchFolder(*watcher);
    conflictCopies.check();

    // The tray's tooltip shows today's errand as it is: after a day begins, and after any change.
    QObject::connect(&wakeUp, &WakeUpTimer::fired, &tray, &TrayResidency::refresh);
    if (watcher)
        QObject::connect(watcher.get(), &ErrandFileWatcher::changedElsewhere, &tray, &TrayResidency::refresh);
    errands.addAfterSave([&tray] { tray.refresh(); });
    reminder.check();
    application.exec();
    return 0;
}
