#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"

#include <QObject>

class Clock;

// Today's frame on the grid: the cell that shows today gets a bold number and a frame. The frame
// moves when the clock says a new day began (midnight, waking from sleep, a set clock).
class TodayFrame : public QObject {
    Q_OBJECT
public:
    // `page` is the page the window shows and `cells` its day cells.
    TodayFrame(const Clock &clock, const MonthPage &page, const DayCells &cells, QObject *parent);

    // Frames the cell showing today, if any, and no other.
    void mark();

private:
    const Clock &clock_;
    const MonthPage &page_;
    const DayCells &cells_;
};
