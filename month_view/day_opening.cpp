#include "month_view/day_opening.h"

#include "day_editor/unit2.h"
#include "foundation/text_conversions.h"
#include "month_view/unit1.h"

#include <QLineEdit>
#include <algorithm>

void openDayInEditor(TForm1 &window, QDate day)
{
    // Asked before the month changes, as a cell asks before it opens: キャンセル leaves the fields, the
    // grid and the editor as they were, and いいえ is not asked a second time when the day opens.
    if (!window.dayEditor().settleUnsavedText())
        return;
    window.edtyear->setText(FormatDateTime(QStringLiteral("yyyy"), day));
    window.edtmon->setText(FormatDateTime(QStringLiteral("mm"), day));
    window.Button5Click();
    const auto cell = std::find_if(window.DayPanels.begin(), window.DayPanels.end(),
                                   [day](const Panel *panel) { return panel->shownDate() == day; });
    if (cell != window.DayPanels.end())
        window.openDayOf(*cell);
}
