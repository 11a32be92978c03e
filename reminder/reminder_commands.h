#pragma once

class DailyReminder;
class MessageBoxes;
class ReminderSettings;
class TForm1;
class TrayResidency;

// Wires today's reminder and the tray to the main window: the context menu's 「常駐してお知らせ」 and
// 「お知らせの時刻…」, closing to the tray while staying around, and the reminder's click and the tray
// menu's 「今日の用事」, which bring the window to the front with today's month and open today in
// the editor (through the question about unsaved text).
void addReminderCommands(TForm1 &window, DailyReminder &reminder, TrayResidency &tray, ReminderSettings &settings,
                         MessageBoxes &boxes);
