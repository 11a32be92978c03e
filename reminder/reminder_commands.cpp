#include "reminder/reminder_commands.h"

#include "foundation/clock.h"
#include "month_view/day_opening.h"
#include "month_view/main_window_menu.h"
#include "month_view/unit1.h"
#include "reminder/daily_reminder.h"
#include "reminder/reminder_time_dialog.h"
#include "reminder/tray_residency.h"
#include "ui_common/form_building.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"
#include "ui_common/window_to_front.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>

namespace {

// The box of a refusal to stay in the tray: the sentence it has always said, and why where the
// program can tell.
QString refusalText(AutostartEntry::Refusal refusal)
{
    switch (refusal) {
    case AutostartEntry::Refusal::UnknownExecutable:
        return QStringLiteral("自動起動の設定を書き込めません。プログラムの場所がわかりません。");
    case AutostartEntry::Refusal::UnwritableExecutablePath:
        return QStringLiteral(
            "自動起動の設定を書き込めません。プログラムの場所に、自動起動の設定に書けない文字が含まれています。");
    case AutostartEntry::Refusal::Unwritable:
        break;
    }
    return QStringLiteral("自動起動の設定を書き込めません");
}

} // namespace

void addReminderCommands(TForm1 &window, DailyReminder &reminder, TrayResidency &tray, ReminderSettings &settings,
                         MessageBoxes &boxes)
{
    MainWindowMenu &menu = window.menu();
    QAction *stayInTray = menu.addToggle(tray.menuText(), tray.isOn(), [&tray, &boxes](bool on) {
        if (const std::optional<AutostartEntry::Refusal> refusal = tray.setOn(on))
            boxes.showMessageBox(MessageBoxKind::Plain, refusalText(*refusal));
    });
    // While the tray is awaited, it is on as chosen, and may be turned off.
    const auto showState = [stayInTray, &tray] {
        // Showing the state is no choice of the user's.
        const QSignalBlocker quiet(stayInTray);
        stayInTray->setText(tray.menuText());
        stayInTray->setChecked(tray.isOn() || tray.waitsForTray());
        stayInTray->setEnabled(tray.trayAvailable() || tray.waitsForTray());
    };
    showState();
    // A refusal leaves the item as the setting is.
    QObject::connect(stayInTray, &QAction::triggered, &tray, showState);
    QObject::connect(&tray, &TrayResidency::stateChanged, stayInTray, showState);
    menu.addCommand(QStringLiteral("お知らせの時刻…"), QKeySequence(), [&window, &settings, &reminder] {
        if (askReminderTime(&window, settings))
            reminder.check();
    });

    window.setCloseHidesWindow([&tray] { return tray.closeHidesWindow(); });

    // The click's activation token lets the window take the focus where the desktop asks for one.
    const auto openToday = [&window, &reminder, &boxes](const QString &activationToken) {
        runGuarded(boxes, [&] {
            bringWindowToFront(window, activationToken);
            openDayInEditor(window, reminder.today());
        });
    };
    QObject::connect(&reminder, &DailyReminder::openToday, &window, openToday);
    QObject::connect(&tray, &TrayResidency::todaysErrandRequested, &window, [openToday] { openToday(QString()); });
    QObject::connect(&tray, &TrayResidency::openCalendarRequested, &window, [&window] { bringWindowToFront(window); });
    QObject::connect(&tray, &TrayResidency::quitRequested, &window, [&window, &tray] {
        if (!window.close())
            tray.quitWasCancelled();
    });
}
