/*
 * Puts a repeat rule into a Japanese phrase and finds the first thing that keeps a rule from being
 * saved. The phrase is three parts joined in a fixed order: the days, the holiday handling and the
 * end, where the last two may be empty. The fault check goes through the fields one by one, and
 * only a rule that passes them has its days worked out through repeatOccurrences, to see whether
 * it ever shows.
 */
#include "repeat_rules/repeat_rule_words.h"

#include "repeat_rules/internal/recurrence_expansion.h"
#include "repeat_rules/repeat_occurrences.h"

#include <QStringList>

#include <algorithm>

namespace {

QString weekdayName(Qt::DayOfWeek day)
{
    // Qt counts Monday as 1 and Sunday as 7, so day - 1 is the place in the string: Thursday (4)
    // takes index 3, 木.
    return QStringView(u"月火水木金土日").mid(day - 1, 1).toString();
}

// Keeps the order of the list it is given, and 曜 is written once at the end: Tuesday and Friday
// give 「火・金曜」.
QString weekdaysInWords(const QList<Qt::DayOfWeek> &days)
{
    QStringList names;
    for (Qt::DayOfWeek day : days)
        names << weekdayName(day);
    return names.join(u'・') + u'曜';
}

QString ordinalInWords(int nth)
{
    return nth == -1 ? u"最終"_qs : u"第%1"_qs.arg(nth);
}

// 「第2・第4水曜」, weekdays in Monday-first order joined by 「と」 (「第1月曜と第3木曜」), each weekday's
// ordinals from the first to the last (最終).
QString weekdaysOfMonthInWords(const QList<RepeatRule::WeekdayOfMonth> &days)
{
    QStringList groups;
    // Going by weekday and not by list entry puts the groups in Monday-first order: 4th Wednesday,
    // 1st Monday, 2nd Wednesday gives 「第1月曜と第2・第4水曜」. The ordinals are compared as unsigned, where
    // -1 is the largest value.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        QList<int> ordinals;
        for (const RepeatRule::WeekdayOfMonth &weekday : days) {
            if (weekday.day == day)
                ordinals << weekday.nth;
        }
        if (ordinals.isEmpty())
            continue;
        // 最終 (-1) after 第5.
        std::ranges::sort(ordinals, [](int a, int b) { return unsigned(a) < unsigned(b); });
        QStringList names;
        for (int nth : ordinals)
            names << ordinalInWords(nth);
        groups << names.join(u'・') + weekdayName(Qt::DayOfWeek(day)) + u'曜';
    }
    return groups.join(u'と');
}

QString daysInWords(const RepeatRule &rule)
{
    switch (rule.kind) {
    case RepeatRule::Kind::Weekly:
        return u"毎週"_qs + weekdaysInWords(rule.weekdays);
    case RepeatRule::Kind::EveryOtherWeek:
        return u"隔週"_qs + weekdaysInWords(rule.weekdays);
    case RepeatRule::Kind::MonthlyDay:
        return rule.monthDay == -1 ? u"毎月末日"_qs : u"毎月%1日"_qs.arg(rule.monthDay);
    case RepeatRule::Kind::MonthlyWeekday:
        return u"毎月"_qs + weekdaysOfMonthInWords(rule.weekdaysOfMonth);
    case RepeatRule::Kind::Yearly:
        return u"毎年%1月%2日"_qs.arg(rule.start.month()).arg(rule.start.day());
    }
    return {};
}

QString holidaysInWords(HolidayHandling holidays)
{
    switch (holidays) {
    case HolidayHandling::Keep:
        return {};
    case HolidayHandling::PreviousWeekday:
        return u"（土日祝なら前の平日）"_qs;
    case HolidayHandling::NextWeekday:
        return u"（土日祝なら次の平日）"_qs;
    case HolidayHandling::Skip:
        return u"（土日祝はなし）"_qs;
    }
    return {};
}

QString endInWords(const std::optional<QDate> &end)
{
    return end ? u"、%1年%2月%3日まで"_qs.arg(end->year()).arg(end->month()).arg(end->day()) : QString();
}

bool takesWeekdays(RepeatRule::Kind kind)
{
    return kind == RepeatRule::Kind::Weekly || kind == RepeatRule::Kind::EveryOtherWeek;
}

// Whether the rule shows on no day from its start to `horizon`.
bool hasNoDayUntil(const RepeatRule &rule, QDate horizon)
{
    // The end is replaced in a copy, so the caller's rule keeps its own.
    RepeatRule bounded = rule;
    bounded.end = horizon;
    // The rule's own days are bounded by its start and the horizon; a day moved off a day off may still
    // be shown a few days before or after them.
    return repeatOccurrences(bounded, rule.start.addMonths(-1), horizon.addMonths(1)).isEmpty();
}

} // namespace

QString ruleInWords(const RepeatRule &rule)
{
    return daysInWords(rule) + holidaysInWords(rule.holidays) + endInWords(rule.end);
}

// The order matters: the start is known to be valid and in range before it is compared with the
// end and used in date arithmetic.
QString ruleFault(const RepeatRule &rule)
{
    if (rule.text.trimmed().isEmpty())
        return u"用事を入力してください。"_qs;
    if (takesWeekdays(rule.kind) && rule.weekdays.isEmpty())
        return u"曜日を選んでください。"_qs;
    if (rule.kind == RepeatRule::Kind::MonthlyWeekday && rule.weekdaysOfMonth.isEmpty())
        return u"第何週の何曜日かを選んでください。"_qs;
    if (!rule.start.isValid())
        return u"始まりの日を選んでください。"_qs;
    if (rule.start < firstDayOfRules() || rule.start > lastDayOfRules())
        return u"始まりの日は%1年から%2年までの日にしてください。"_qs.arg(firstDayOfRules().year())
            .arg(lastDayOfRules().year());
    if (rule.end && *rule.end < rule.start)
        return u"終わりの日が始まりの日より前です。"_qs;
    // The last day of the ten years, both ends counted: a start on 2026-12-25 gives 2036-12-24.
    const QDate tenYearsOn = rule.start.addYears(10).addDays(-1);
    // An end before that day shortens the span looked at and changes the message; an end on or
    // after it is checked over the ten years only.
    if (rule.end && *rule.end < tenYearsOn)
        return hasNoDayUntil(rule, *rule.end) ? u"この繰り返しは終わりの日までに一度も来ません。"_qs : QString();
    return hasNoDayUntil(rule, tenYearsOn) ? u"この繰り返しは10年のあいだに一度も来ません。"_qs : QString();
}
