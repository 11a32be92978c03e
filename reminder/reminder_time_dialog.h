#pragma once

class QWidget;
class ReminderSettings;

// 「お知らせの時刻…」: a small dialog with the time of today's reminder and 「今日の用事を知らせる」.
// OK keeps both in `settings` and returns true; キャンセル or Esc changes nothing and returns false.
bool askReminderTime(QWidget *owner, ReminderSettings &settings);
