/*
 * Writes the 六曜 and the lunisolar description of the shown page into its day cells, or clears them
 * all while the preference hides them; mark() has to run again after each rendering.
 */
#include "month_view/rokuyo_marks.h"

#include "calendar_rules/lunisolar_calendar.h"
#include "month_view/view_preferences.h"

RokuyoMarks::RokuyoMarks(ViewPreferences &preferences, const MonthPage &page, const DayCells &cells)
    : preferences_(preferences), page_(page), cells_(cells)
{
}

bool RokuyoMarks::isShown() const
{
    return preferences_.showsRokuyo();
}

void RokuyoMarks::setShown(bool shown)
{
    preferences_.setShowsRokuyo(shown);
    mark();
}

void RokuyoMarks::mark()
{
    // The shown days are consecutive: the span from the first to the last is computed at once.
    const QDate first = page_.firstDay();
    const bool shown = isShown() && !page_.isEmpty();
    const QList<std::optional<LunisolarDate>> dates =
        shown ? lunisolarDates(first, int(first.daysTo(page_.lastDay())) + 1) : QList<std::optional<LunisolarDate>>();
    for (int index = 0; index < MonthPage::cellCount; ++index) {
        const QDate day = page_.dateAt(index);
        // -1 stands for a cell with no day and for hidden marks. With the 1st in cell 3, cell 5
        // has offset 2; a day without a lunisolar date is cleared too.
        const qsizetype offset = day.isValid() && shown ? first.daysTo(day) : -1;
        if (offset >= 0 && offset < dates.size() && dates[offset])
            cells_[index]->setLunisolarNote(rokuyoName(*dates[offset]), lunisolarDescription(*dates[offset]));
        else
            cells_[index]->setLunisolarNote(QString(), QString());
    }
}
