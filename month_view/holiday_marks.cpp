#include "month_view/holiday_marks.h"

#include "calendar_rules/national_holidays.h"

#include <algorithm>

void showHolidays(const DayCells &cells)
{
    // Every day a rendering shows lies in one month.
    const auto firstDay =
        std::find_if(cells.begin(), cells.end(), [](const Panel *cell) { return !cell->caption().isEmpty(); });
    const QDate month = firstDay == cells.end() ? QDate() : (*firstDay)->shownDate();
    const QList<NationalHoliday> holidays =
        month.isValid() ? nationalHolidaysOfMonth(month.year(), month.month()) : QList<NationalHoliday>();
    for (Panel *cell : cells) {
        const QDate day = cell->shownDate();
        const auto holiday = std::find_if(holidays.begin(), holidays.end(),
                                          [&](const NationalHoliday &entry) { return entry.date == day; });
        cell->setHolidayName(day.isValid() && holiday != holidays.end() ? holiday->name : QString());
    }
}
