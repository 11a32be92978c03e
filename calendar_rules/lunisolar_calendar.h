#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The Japanese lunisolar calendar (旧暦) and the six-day cycle of 六曜 for a Gregorian day, computed from
// the moon and the sun rather than read from a list, by the rules of the last official lunisolar
// calendar (天保暦) as Japan's almanacs apply them today, with modern ephemerides and Japan Standard Time:
// - A month begins on the day, in Japan Standard Time (UTC+9, midnight to midnight), that holds the
//   new moon.
// - The principal terms (中気) are the moments the sun's apparent longitude reaches a multiple of 30°;
//   the month that holds the winter solstice (270°) is month 11.
// - From one month 11 to the next there are 12 or 13 months. With 13, the first one that holds no
//   principal term is the leap month (閏月) and repeats the number of the month before it; the others
//   are numbered in order. (So 2033 has 閏11, as the almanac publishers settled for that year.)
//
// Only the days of the Gregorian years 1901 to 2099 have a lunisolar date: the astronomy is precise
// there to well under a minute (see sun_and_moon.h), enough to put every new moon on its day, and ΔT,
// the one quantity that is only extrapolated, stays within a few tens of seconds. Every other day, and
// an invalid date, gives no result.
//
// Where a new moon falls within seconds of midnight, the day a month begins rests on ΔT. In the past
// ΔT is measured and the closest cases are placed right (00:00:56 on 2005-12-02, 23:58:23 on
// 2017-02-26); of the future ones, the new moon of 2097-01-13 comes about 4 s before midnight by the
// extrapolated ΔT, and an almanac of that time may put it on the 14th.

struct LunisolarDate {
    int month = 0;     // 1–12
    bool leap = false; // the leap month that repeats `month`
    int day = 0;       // 1–30

    friend bool operator==(const LunisolarDate &, const LunisolarDate &) = default;
};

struct LunisolarMonth {
    QDate firstDay;
    int month = 0; // 1–12
    bool leap = false;
    int dayCount = 0; // 29 or 30

    friend bool operator==(const LunisolarMonth &, const LunisolarMonth &) = default;
};

// The lunisolar date of a day; nullopt outside 1901–2099 and for an invalid date.
std::optional<LunisolarDate> lunisolarDate(const QDate &day);

// The lunisolar dates of `count` days from `first` on, one entry per day (nullopt where lunisolarDate()
// gives none), for showing a month at once: the new moons around the span are computed once, not for
// every day.
QList<std::optional<LunisolarDate>> lunisolarDates(const QDate &first, int count);

// The lunisolar months that hold at least one day of a Gregorian year, in order: the first began in the
// year before, the last may end in the year after. Empty for a year outside 1901–2099.
QList<LunisolarMonth> lunisolarMonthsOfYear(int year);

// The 六曜 of a lunisolar date: (month + day) mod 6 gives 大安, 赤口, 先勝, 友引, 先負, 仏滅; a leap month
// counts as the month it repeats. So the first day of month 1 is 先勝.
QString rokuyoName(const LunisolarDate &date);

// The 六曜 of a day; nullopt where lunisolarDate() gives none.
std::optional<QString> rokuyoOf(const QDate &day);

// The lunisolar date and 六曜 as a screen reader should speak them: 「旧暦11月3日 先負」, 「旧暦閏6月1日 赤口」;
// an empty string where lunisolarDate() gives none.
QString lunisolarDescription(const QDate &day);
QString lunisolarDescription(const LunisolarDate &date);

// The moment (in UTC) of the new moon that falls on the day in Japan Standard Time, or nullopt if none
// does and outside 1901–2099.
std::optional<QDateTime> newMoonOn(const QDate &day);
