#include "month_view/day_opening.h"

#include "foundation/text_conversions.h"
#include "month_view/unit1.h"

#include <QLineEdit>
#include <algorithm>

void openDayInEditor(TForm1 &window, QDate day)
{
    window.edtyear->setText(FormatDateTime(QStringLiteral("yyyy"), day));
    window.edtmon->setText(FormatDateTime(QStringLiteral("mm"), day));
    window.Button5Click();
    const auto cell = std::find_if(window.DayPanels.begin(), window.DayPanels.end(),
                                   [day](const Panel *panel) { return panel->shownDate() == day; });
    if (cell != window.DayPanels.end())
        window.PanelTitleClick(*cell);
}
