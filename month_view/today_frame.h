#pragma once

#include "month_view/panel.h"

#include <QObject>

class Clock;

// Today's frame on the grid: the cell that shows today gets a bold number and a frame. The frame
// moves when the clock says a new day began (midnight, waking from sleep, a set clock).
class TodayFrame : public QObject {
    Q_OBJECT
public:
    // `cells` are the window's day cells.
    TodayFrame(const Clock &clock, const DayCells &cells, QObject *parent);

    // Frames the cell showing today, if any, and no other.
    void mark();

private:
    const Clock &clock_;
    const DayCells &cells_;
};
