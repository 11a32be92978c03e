#include "repeat_rules/internal/recurrence_expansion.h"

#include "calendar_rules/day_key.h"
#include "repeat_rules/internal/rrule_text.h"

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace {

struct IteratorFree {
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};
using RecurrenceIterator = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// A date as icaltime_from_string("20261225") gives it: no time of day, no zone. (icaltime_null_date()
// marks the time as absent with -1s, which the iterator takes for a time and steps from.)
icaltimetype dateOf(QDate day)
{
    icaltimetype date{};
    date.is_date = 1;
    date.year = day.year();
    date.month = day.month();
    date.day = day.day();
    return date;
}

QDate dayOf(const icaltimetype &date)
{
    return QDate(date.year, date.month, date.day);
}

QByteArray recurrenceOf(const RepeatRule &rule)
{
    QString recurrence = rruleText(rule);
    if (rule.end)
        recurrence += u";UNTIL="_qs + dayKey(*rule.end);
    return recurrence.toLatin1();
}

QDate mondayOf(QDate day)
{
    return day.addDays(Qt::Monday - day.dayOfWeek());
}

// The DTSTART the iterator is given, for the days from `first` (not before the rule's start) on.
//
// 隔週: the Monday of the rule's week nearest before `first`, whole fortnights after the start's week,
// which names the same weeks: libical 3.0.16's icalrecur_iterator_set_start steps from DTSTART one
// interval at a time when INTERVAL is over 1 (30 ms a call four hundred years on).
//
// 隔週 on Sundays alone: the Sunday of that week. libical 3.0.16 counts the weeks of such a rule as if
// weeks began on Sundays: 隔週日曜 from Thursday 2026-12-24 gives 2027-01-03, 01-17, … where RFC 5545
// (weeks from Monday, the WKST we keep) gives that week's own Sunday, 2026-12-27, 2027-01-10, ….
// Started on that Sunday, the iterator gives RFC 5545's days; no other rule we write needs this.
QDate iteratorStart(const RepeatRule &rule, QDate first)
{
    if (rule.kind != RepeatRule::Kind::EveryOtherWeek)
        return rule.start;
    const QDate startWeek = mondayOf(rule.start);
    const qint64 fortnights = startWeek.daysTo(mondayOf(first)) / 14;
    QDate start = fortnights > 0 ? startWeek.addDays(14 * fortnights) : rule.start;
    if (rule.weekdays == QList{Qt::Sunday})
        start = start.addDays(Qt::Sunday - start.dayOfWeek());
    return start;
}

} // namespace

QDate firstDayOfRules()
{
    return QDate(1583, 1, 1);
}

QDate lastDayOfRules()
{
    return QDate(2582, 12, 31);
}

QList<QDate> ownDaysOfRule(const RepeatRule &rule, QDate first, QDate last)
{
    if (!hasWellFormedDays(rule) || rule.start < firstDayOfRules() || rule.start > lastDayOfRules())
        return {};
    first = std::max(first, rule.start);
    last = std::min(last, rule.end ? std::min(*rule.end, lastDayOfRules()) : lastDayOfRules());
    if (first > last)
        return {};

    const QDate start = iteratorStart(rule, first);
    const RecurrenceIterator iterator(
        icalrecur_iterator_new(icalrecurrencetype_from_string(recurrenceOf(rule).constData()), dateOf(start)));
    if (!iterator)
        return {};
    // Without it the iterator would step through every day of the rule from DTSTART. Should libical refuse,
    // the walk from the start gives the same days, only slower.
    if (first > start)
        icalrecur_iterator_set_start(iterator.get(), dateOf(first));

    QList<QDate> days;
    for (icaltimetype next = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(iterator.get())) {
        const QDate day = dayOf(next);
        if (day > last)
            break;
        if (day >= first)
            days << day;
    }
    return days;
}
