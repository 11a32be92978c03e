#include "month_view/day_opening.h"

#include "month_view/unit1.h"

void openDayInEditor(TForm1 &window, QDate day)
{
    window.showMonthOf(day);
    window.openShownDay(day);
}
