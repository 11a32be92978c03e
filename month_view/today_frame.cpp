#include "month_view/today_frame.h"

#include "foundation/clock.h"

TodayFrame::TodayFrame(const Clock &clock, const DayCells &cells, QObject *parent)
    : QObject(parent), clock_(clock), cells_(cells)
{
    connect(&clock_, &Clock::dayBegan, this, &TodayFrame::mark);
}

void TodayFrame::mark()
{
    const QDate today = clock_.today();
    for (Panel *cell : cells_)
        cell->setToday(cell->shownDate() == today);
}
