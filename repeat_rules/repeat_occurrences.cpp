#include "repeat_rules/repeat_occurrences.h"

#include "repeat_rules/internal/days_off.h"
#include "repeat_rules/internal/recurrence_expansion.h"

#include <algorithm>
#include <optional>

namespace {

// The farthest day beyond `edge` (in the direction `outward`, -1 or 1) from which a day moved off a day
// off can land on `edge` or past it: a day moves across days off only, so across the run of days off
// that touches the edge (ten days from 2019-04-27 to 05-06, the longest yet), and no farther.
QDate widenedEdge(QDate edge, int outward, DaysOff &daysOff)
{
    QDate day = edge;
    while (daysOff.isDayOff(day.addDays(outward)))
        day = day.addDays(outward);
    return day;
}

std::optional<QDate> shownDay(QDate day, HolidayHandling holidays, DaysOff &daysOff)
{
    switch (holidays) {
    case HolidayHandling::Keep:
        return day;
    case HolidayHandling::PreviousWeekday:
        return daysOff.nearestWorkingDay(day, -1);
    case HolidayHandling::NextWeekday:
        return daysOff.nearestWorkingDay(day, 1);
    case HolidayHandling::Skip:
        return daysOff.isDayOff(day) ? std::nullopt : std::optional(day);
    }
    return day;
}

} // namespace

QList<QDate> repeatOccurrences(const RepeatRule &rule, QDate first, QDate last)
{
    if (!first.isValid() || !last.isValid() || first > last)
        return {};
    DaysOff daysOff;
    const QDate from = rule.holidays == HolidayHandling::NextWeekday ? widenedEdge(first, -1, daysOff) : first;
    const QDate to = rule.holidays == HolidayHandling::PreviousWeekday ? widenedEdge(last, 1, daysOff) : last;

    QList<QDate> days;
    for (QDate own : ownDaysOfRule(rule, from, to)) {
        const std::optional<QDate> shown = shownDay(own, rule.holidays, daysOff);
        if (shown && *shown >= first && *shown <= last && !rule.skippedDays.contains(*shown))
            days << *shown;
    }
    // Moving keeps the days in order (a later day never moves before an earlier one's new day), but two
    // days can move onto one: 毎週土・日曜 with 前の平日 gives each week's Friday twice.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool isDayOff(QDate day)
{
    return DaysOff().isDayOff(day);
}
