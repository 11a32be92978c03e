/*
 * Writes the pattern of a rule's days as RRULE text and checks the fields that the pattern comes
 * from. The two are separate: rruleText() checks nothing, and an empty weekday list gives a bare
 * "BYDAY=", so ownDaysOfRule() asks hasWellFormedDays() before it expands a rule. Both look only
 * at the fields the rule's kind uses, so values left in the others make no difference.
 */
#include "repeat_rules/internal/rrule_text.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

QString weekdayList(const QList<Qt::DayOfWeek> &days)
{
    QStringList codes;
    for (Qt::DayOfWeek day : days)
        codes << weekdayCode(day);
    return codes.join(u',');
}

QString weekdaysOfMonthList(const QList<RepeatRule::WeekdayOfMonth> &days)
{
    QStringList codes;
    // Second Wednesday and last Friday give "2WE,-1FR".
    for (const RepeatRule::WeekdayOfMonth &day : days)
        codes << QString::number(day.nth) + weekdayCode(day.day);
    return codes.join(u',');
}

bool isWeekday(int day)
{
    return day >= Qt::Monday && day <= Qt::Sunday;
}

} // namespace

QString weekdayCode(Qt::DayOfWeek day)
{
    static constexpr std::array<char16_t[3], 7> codes = {u"MO", u"TU", u"WE", u"TH", u"FR", u"SA", u"SU"};
    // Qt counts Monday as 1 and Sunday as 7, so Friday (5) takes codes[4], "FR"; at() throws for a
    // value outside 1 to 7. fromUtf16() reads up to the closing null, which is the third character
    // of each entry.
    return QString::fromUtf16(codes.at(day - 1));
}

QString rruleText(const RepeatRule &rule)
{
    switch (rule.kind) {
    case RepeatRule::Kind::Weekly:
        return u"FREQ=WEEKLY;BYDAY="_qs + weekdayList(rule.weekdays);
    case RepeatRule::Kind::EveryOtherWeek:
        return u"FREQ=WEEKLY;INTERVAL=2;BYDAY="_qs + weekdayList(rule.weekdays);
    case RepeatRule::Kind::MonthlyDay:
        return u"FREQ=MONTHLY;BYMONTHDAY="_qs + QString::number(rule.monthDay);
    case RepeatRule::Kind::MonthlyWeekday:
        return u"FREQ=MONTHLY;BYDAY="_qs + weekdaysOfMonthList(rule.weekdaysOfMonth);
    // A yearly rule has no day fields of its own: a start of 2026-12-25 gives BYMONTH=12 and
    // BYMONTHDAY=25.
    case RepeatRule::Kind::Yearly:
        return u"FREQ=YEARLY;BYMONTH=%1;BYMONTHDAY=%2"_qs.arg(rule.start.month()).arg(rule.start.day());
    }
    return {};
}

bool hasWellFormedDays(const RepeatRule &rule)
{
    // Checked before the kinds, which is why the yearly case, whose day is the start's, has
    // nothing left to check.
    if (!rule.start.isValid())
        return false;
    switch (rule.kind) {
    case RepeatRule::Kind::Weekly:
    case RepeatRule::Kind::EveryOtherWeek:
        return !rule.weekdays.isEmpty() && std::ranges::all_of(rule.weekdays, isWeekday);
    case RepeatRule::Kind::MonthlyDay:
        return (rule.monthDay >= 1 && rule.monthDay <= 31) || rule.monthDay == -1;
    case RepeatRule::Kind::MonthlyWeekday:
        return !rule.weekdaysOfMonth.isEmpty() &&
               std::ranges::all_of(rule.weekdaysOfMonth, [](const RepeatRule::WeekdayOfMonth &day) {
                   return ((day.nth >= 1 && day.nth <= 5) || day.nth == -1) && isWeekday(day.day);
               });
    case RepeatRule::Kind::Yearly:
        return true;
    }
    return false;
}
