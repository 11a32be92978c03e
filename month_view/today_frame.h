#pragma once

#include "month_view/panel.h"

#include <QObject>

class Clock;
class QTimer;

// Today's frame on the grid: the cell that shows today gets a bold number and a frame. The frame
// moves at every midnight (a timer named "midnightTimer"), and again whenever the window becomes
// active, because the timer's clock stands still while the machine sleeps.
class TodayFrame : public QObject {
    Q_OBJECT
public:
    // Watches `window` for its activation; `cells` are the window's day cells.
    TodayFrame(const Clock &clock, const DayCells &cells, QWidget *window);

    // Frames the cell showing today, if any, and no other; sets the timer to the next midnight.
    void mark();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Clock &clock_;
    const DayCells &cells_;
    QTimer *midnightTimer_;
};
