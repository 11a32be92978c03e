#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"

class ViewPreferences;

// The 六曜 of the shown days, on the grid or not as the user chose (「六曜を表示」): each shown day of
// 1901–2099 gets its 六曜 in a corner and its lunisolar date and 六曜 in its description; no other cell,
// and no cell at all while they are hidden. The choice is the preferences', remembered between runs.
class RokuyoMarks {
public:
    // `page` is the page the window shows and `cells` its day cells.
    RokuyoMarks(ViewPreferences &preferences, const MonthPage &page, const DayCells &cells);

    bool isShown() const;
    // Remembers the choice and marks the cells again as they stand, without rendering the month anew.
    void setShown(bool shown);

    // Marks the days the page shows, from one computation of the lunisolar dates; for each rendering.
    void mark();

private:
    ViewPreferences &preferences_;
    const MonthPage &page_;
    const DayCells &cells_;
};
