/*
 * Tells days off from working days, computing a year's holidays when that year is first asked
 * about.
 */
#include "repeat_rules/internal/days_off.h"

#include "calendar_rules/national_holidays.h"

bool DaysOff::isDayOff(QDate day)
{
    return day.dayOfWeek() == Qt::Saturday || day.dayOfWeek() == Qt::Sunday || holidaysOf(day.year()).contains(day);
}

QDate DaysOff::nearestWorkingDay(QDate day, int step)
{
    // From a Sunday, step -1 passes Saturday and stops at Friday if that is no holiday; a step of
    // 0 would never leave a day off.
    while (isDayOff(day))
        day = day.addDays(step);
    return day;
}

const QSet<QDate> &DaysOff::holidaysOf(int year)
{
    auto found = holidaysByYear_.find(year);
    if (found == holidaysByYear_.end()) {
        QSet<QDate> holidays;
        for (const NationalHoliday &holiday : nationalHolidaysOfYear(year))
            holidays.insert(holiday.date);
        found = holidaysByYear_.insert(year, holidays);
    }
    // The reference is for use at once: a later insert may move the hash's values.
    return *found;
}
