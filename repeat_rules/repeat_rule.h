#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// What a repeat does on a day its rule gives that is a Saturday, a Sunday or a national holiday.
enum class HolidayHandling {
    Keep,            // そのまま: the day itself
    PreviousWeekday, // 前の平日にする: the nearest day before it that is none of those
    NextWeekday,     // 次の平日にする: the nearest day after it that is none of those
    Skip,            // その日はなし: no day at all that time
};

// One repeating errand (ゴミの日, 給料日, …): its text, the rule that gives its days, and what it does
// on days off. Plain data; repeat_rule_keys.h stores it, repeat_occurrences.h gives its days.
struct RepeatRule {
    enum class Kind {
        Weekly,         // 毎週: on each of `weekdays`
        EveryOtherWeek, // 隔週: on each of `weekdays`, every other week from the week of `start`
        MonthlyDay,     // 毎月の日にち: on `monthDay` of each month
        MonthlyWeekday, // 毎月の第N曜日: on each of `weekdaysOfMonth`
        Yearly,         // 毎年: on the month and day of `start`
    };

    // The nth weekday of a month: `nth` 1–5 (第1–第5) or -1 (最終).
    struct WeekdayOfMonth {
        int nth = 1;
        Qt::DayOfWeek day = Qt::Monday;
        friend bool operator==(const WeekdayOfMonth &, const WeekdayOfMonth &) = default;
    };

    QString text; // the errand, as a day's errand is kept (line breaks as CR LF)
    Kind kind = Kind::Weekly;
    QList<Qt::DayOfWeek> weekdays;         // Weekly, EveryOtherWeek: in Monday-first order, each once
    int monthDay = 1;                      // MonthlyDay: 1–31, or -1 for the month's last day (末日)
    QList<WeekdayOfMonth> weekdaysOfMonth; // MonthlyWeekday: each once
    // The rule's days lie from `start` to `end` (none: on for ever), both included; a day moved off a
    // day off may land outside them, as a 給料日 of the 25th moves before it.
    QDate start;
    std::optional<QDate> end;
    HolidayHandling holidays = HolidayHandling::Keep;
    QList<QDate> skippedDays; // この日だけ休む: days (as shown, after moving) left out, sorted

    friend bool operator==(const RepeatRule &, const RepeatRule &) = default;
};
