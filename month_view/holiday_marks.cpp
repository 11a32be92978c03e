/*
 * Looks up the month's holidays once, then writes a name or an empty string to every cell, so that
 * no name of the month shown before remains.
 */
#include "month_view/holiday_marks.h"

#include "calendar_rules/national_holidays.h"

#include <algorithm>

void showHolidays(const MonthPage &page, const DayCells &cells)
{
    // An empty page has no month to look up, and the empty list clears all cells.
    const QList<NationalHoliday> holidays =
        page.isEmpty() ? QList<NationalHoliday>() : nationalHolidaysOfMonth(page.year(), page.month());
    for (int index = 0; index < MonthPage::cellCount; ++index) {
        const QDate day = page.dateAt(index);
        const auto holiday = std::find_if(holidays.begin(), holidays.end(),
                                          [&](const NationalHoliday &entry) { return entry.date == day; });
        cells[index]->setHolidayName(day.isValid() && holiday != holidays.end() ? holiday->name : QString());
    }
}
