/*
 * Gives today's cell its frame and takes it from the others, again whenever the clock begins a new
 * day.
 */
#include "month_view/today_frame.h"

#include "foundation/clock.h"

TodayFrame::TodayFrame(const Clock &clock, const MonthPage &page, const DayCells &cells, QObject *parent)
    : QObject(parent), clock_(clock), page_(page), cells_(cells)
{
    connect(&clock_, &Clock::dayBegan, this, &TodayFrame::mark);
}

void TodayFrame::mark()
{
    const std::optional<int> today = page_.cellOf(clock_.today());
    // An empty `today` equals no index, which clears every frame.
    for (int index = 0; index < MonthPage::cellCount; ++index)
        cells_[index]->setToday(index == today);
}
