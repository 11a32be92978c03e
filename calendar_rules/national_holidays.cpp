#include "calendar_rules/national_holidays.h"

#include <algorithm>

namespace {

constexpr int kFirstYear = 1948;
constexpr int kLastYear = 2099;
constexpr int kOpenEnded = kLastYear;

enum class DayRule { Fixed, NthMonday, SpringEquinox, AutumnEquinox };

// One holiday as the law defines it for a range of years: a fixed day of the month, the n-th Monday
// of the month, or an equinox day. A rule whose first and last year are the same is a one-off day.
struct HolidayRule {
    const char16_t *name;
    int firstYear;
    int lastYear;
    int month;
    DayRule rule;
    int number; // the day of the month for Fixed, n for NthMonday
};

// clang-format off
constexpr HolidayRule kHolidayRules[] = {
    {u"元日",                     1948, kOpenEnded,  1, DayRule::Fixed,          1},
    {u"成人の日",                 1948, 1999,        1, DayRule::Fixed,         15},
    {u"成人の日",                 2000, kOpenEnded,  1, DayRule::NthMonday,      2},
    {u"建国記念の日",             1967, kOpenEnded,  2, DayRule::Fixed,         11},
    {u"天皇誕生日",               2020, kOpenEnded,  2, DayRule::Fixed,         23},
    {u"春分の日",                 1948, kOpenEnded,  3, DayRule::SpringEquinox,  0},
    {u"天皇誕生日",               1948, 1988,        4, DayRule::Fixed,         29},
    {u"みどりの日",               1989, 2006,        4, DayRule::Fixed,         29},
    {u"昭和の日",                 2007, kOpenEnded,  4, DayRule::Fixed,         29},
    {u"憲法記念日",               1948, kOpenEnded,  5, DayRule::Fixed,          3},
    {u"みどりの日",               2007, kOpenEnded,  5, DayRule::Fixed,          4},
    {u"こどもの日",               1948, kOpenEnded,  5, DayRule::Fixed,          5},
    {u"海の日",                   1996, 2002,        7, DayRule::Fixed,         20},
    {u"海の日",                   2003, 2019,        7, DayRule::NthMonday,      3},
    {u"海の日",                   2022, kOpenEnded,  7, DayRule::NthMonday,      3},
    {u"山の日",                   2016, 2019,        8, DayRule::Fixed,         11},
    {u"山の日",                   2022, kOpenEnded,  8, DayRule::Fixed,         11},
    {u"敬老の日",                 1966, 2002,        9, DayRule::Fixed,         15},
    {u"敬老の日",                 2003, kOpenEnded,  9, DayRule::NthMonday,      3},
    {u"秋分の日",                 1948, kOpenEnded,  9, DayRule::AutumnEquinox,  0},
    {u"体育の日",                 1966, 1999,       10, DayRule::Fixed,         10},
    {u"体育の日",                 2000, 2018,       10, DayRule::NthMonday,      2},
    // The last 体育の日, published under both names because the new name was already law.
    {u"体育の日（スポーツの日）", 2019, 2019,       10, DayRule::NthMonday,      2},
    {u"スポーツの日",             2022, kOpenEnded, 10, DayRule::NthMonday,      2},
    {u"文化の日",                 1948, kOpenEnded, 11, DayRule::Fixed,          3},
    {u"勤労感謝の日",             1948, kOpenEnded, 11, DayRule::Fixed,         23},
    {u"天皇誕生日",               1989, 2018,       12, DayRule::Fixed,         23},

    // The days of the Tokyo Olympics, moved by law in 2020 and 2021.
    {u"海の日",                   2020, 2020,        7, DayRule::Fixed,         23},
    {u"スポーツの日",             2020, 2020,        7, DayRule::Fixed,         24},
    {u"山の日",                   2020, 2020,        8, DayRule::Fixed,         10},
    {u"海の日",                   2021, 2021,        7, DayRule::Fixed,         22},
    {u"スポーツの日",             2021, 2021,        7, DayRule::Fixed,         23},
    {u"山の日",                   2021, 2021,        8, DayRule::Fixed,          8},

    // The imperial ceremonies made holidays by laws of their own.
    {u"結婚の儀",                 1959, 1959,        4, DayRule::Fixed,         10},
    {u"大喪の礼",                 1989, 1989,        2, DayRule::Fixed,         24},
    {u"即位礼正殿の儀",           1990, 1990,       11, DayRule::Fixed,         12},
    {u"結婚の儀",                 1993, 1993,        6, DayRule::Fixed,          9},
    {u"休日（祝日扱い）",         2019, 2019,        5, DayRule::Fixed,          1},
    {u"休日（祝日扱い）",         2019, 2019,       10, DayRule::Fixed,         22},
};
// clang-format on

QDate lawInForce()
{
    return QDate(1948, 7, 20);
}
QDate substitutesBegin()
{
    return QDate(1973, 4, 12);
}
QDate daysBetweenHolidaysBegin()
{
    return QDate(1985, 12, 27);
}
// From 2007 a substitute moves past any holidays that follow the Sunday, and a Sunday between two
// holidays is a day off too.
QDate rulesOf2007Begin()
{
    return QDate(2007, 1, 1);
}

constexpr const char16_t *kSubstituteName = u"振替休日";
constexpr const char16_t *kDayBetweenName = u"休日";

QDate nthMonday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    const int daysToMonday = (Qt::Monday + 7 - first.dayOfWeek()) % 7;
    return first.addDays(daysToMonday + 7 * (n - 1));
}

// The equinox day of a year in 1900–2099 by the formula fitted to the astronomical equinoxes: the
// day number grows by 0.242194 a year and falls back by one every leap year. For 1948–2099 no value
// comes within 0.00005 of a whole day, so doubles decide every day as the formula does. The formula's
// integer parts truncate toward zero, as C++ division does with the negative counts before 1980.
int equinoxDay(int year, double dayIn1980, double dayIn1980ForEarlierYears)
{
    const int sinceBase = year - 1980;
    if (year >= 1980)
        return int(dayIn1980 + 0.242194 * sinceBase - sinceBase / 4);
    return int(dayIn1980ForEarlierYears + 0.242194 * sinceBase - (year - 1983) / 4);
}

QDate dateOf(const HolidayRule &rule, int year)
{
    switch (rule.rule) {
    case DayRule::Fixed:
        return QDate(year, rule.month, rule.number);
    case DayRule::NthMonday:
        return nthMonday(year, rule.month, rule.number);
    case DayRule::SpringEquinox:
        return QDate(year, rule.month, equinoxDay(year, 20.8431, 20.8357));
    case DayRule::AutumnEquinox:
        return QDate(year, rule.month, equinoxDay(year, 23.2488, 23.2588));
    }
    return {};
}

bool earlier(const NationalHoliday &a, const NationalHoliday &b)
{
    return a.date < b.date;
}

// The holidays the law names (国民の祝日), before the days off that follow from them.
QList<NationalHoliday> namedHolidaysOf(int year)
{
    QList<NationalHoliday> holidays;
    for (const HolidayRule &rule : kHolidayRules) {
        if (year < rule.firstYear || year > rule.lastYear)
            continue;
        const QDate date = dateOf(rule, year);
        if (date >= lawInForce())
            holidays.append({date, QString::fromUtf16(rule.name)});
    }
    std::sort(holidays.begin(), holidays.end(), earlier);
    return holidays;
}

bool contains(const QList<NationalHoliday> &holidays, QDate date)
{
    return std::any_of(holidays.begin(), holidays.end(), [date](const auto &holiday) { return holiday.date == date; });
}

// A holiday on a Sunday gives a day off after it: until 2006 the Monday, unless that is a holiday itself;
// from 2007 the first day after it that is no holiday.
QList<NationalHoliday> substitutesFor(const QList<NationalHoliday> &named)
{
    QList<NationalHoliday> substitutes;
    for (const NationalHoliday &holiday : named) {
        if (holiday.date < substitutesBegin() || holiday.date.dayOfWeek() != Qt::Sunday)
            continue;
        QDate substitute = holiday.date.addDays(1);
        if (holiday.date >= rulesOf2007Begin()) {
            while (contains(named, substitute))
                substitute = substitute.addDays(1);
        } else if (contains(named, substitute)) {
            continue;
        }
        substitutes.append({substitute, QString::fromUtf16(kSubstituteName)});
    }
    return substitutes;
}

// A day whose day before and day after are both named holidays is a day off itself, unless it is a
// holiday already (or, until 2006, a Sunday).
QList<NationalHoliday> daysBetween(const QList<NationalHoliday> &named, const QList<NationalHoliday> &substitutes)
{
    QList<NationalHoliday> between;
    for (const NationalHoliday &holiday : named) {
        const QDate day = holiday.date.addDays(1);
        if (day < daysBetweenHolidaysBegin() || !contains(named, day.addDays(1)))
            continue;
        if (contains(named, day) || contains(substitutes, day))
            continue;
        if (day < rulesOf2007Begin() && day.dayOfWeek() == Qt::Sunday)
            continue;
        between.append({day, QString::fromUtf16(kDayBetweenName)});
    }
    return between;
}

} // namespace

QList<NationalHoliday> nationalHolidaysOfYear(int year)
{
    if (year < kFirstYear || year > kLastYear)
        return {};
    QList<NationalHoliday> holidays = namedHolidaysOf(year);
    const QList<NationalHoliday> substitutes = substitutesFor(holidays);
    const QList<NationalHoliday> between = daysBetween(holidays, substitutes);
    holidays += substitutes;
    holidays += between;
    std::sort(holidays.begin(), holidays.end(), earlier);
    return holidays;
}

QList<NationalHoliday> nationalHolidaysOfMonth(int year, int month)
{
    QList<NationalHoliday> holidays = nationalHolidaysOfYear(year);
    holidays.removeIf([month](const NationalHoliday &holiday) { return holiday.date.month() != month; });
    return holidays;
}

std::optional<QString> nationalHolidayName(QDate date)
{
    if (!date.isValid())
        return std::nullopt;
    for (const NationalHoliday &holiday : nationalHolidaysOfMonth(date.year(), date.month())) {
        if (holiday.date == date)
            return holiday.name;
    }
    return std::nullopt;
}
