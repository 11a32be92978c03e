#include "month_view/rokuyo_marks.h"

#include "calendar_rules/lunisolar_calendar.h"
#include "month_view/view_preferences.h"

RokuyoMarks::RokuyoMarks(ViewPreferences &preferences, const DayCells &cells) : preferences_(preferences), cells_(cells)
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
    QDate first, last;
    for (const Panel *cell : cells_) {
        const QDate day = cell->shownDate();
        if (!day.isValid())
            continue;
        if (!first.isValid())
            first = day;
        last = day;
    }
    const bool shown = isShown() && first.isValid();
    const QList<std::optional<LunisolarDate>> dates =
        shown ? lunisolarDates(first, int(first.daysTo(last)) + 1) : QList<std::optional<LunisolarDate>>();
    for (Panel *cell : cells_) {
        const QDate day = cell->shownDate();
        const qsizetype index = day.isValid() && shown ? first.daysTo(day) : -1;
        if (index >= 0 && index < dates.size() && dates[index])
            cell->setLunisolarNote(rokuyoName(*dates[index]), lunisolarDescription(*dates[index]));
        else
            cell->setLunisolarNote(QString(), QString());
    }
}
