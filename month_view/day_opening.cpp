#include "month_view/day_opening.h"

#include "day_editor/unit2.h"
#include "month_view/unit1.h"

void openDayInEditor(TForm1 &window, QDate day)
{
    // Asked before the month changes, as a cell asks before it opens: キャンセル leaves the fields, the
    // grid and the editor as they were, and いいえ is not asked a second time when the day opens.
    if (!window.dayEditor().settleUnsavedText())
        return;
    window.showMonthOf(day);
    window.openShownDay(day);
}
