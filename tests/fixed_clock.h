#pragma once

#include "foundation/clock.h"

// Today at noon (or at a time the test sets), on a day the test chooses and may change.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDate day, QTime time = QTime(12, 0)) : day(day), time(time) {}
    QDateTime now() const override { return QDateTime(day, time); }

    // Turns the clock to `moment`, telling everyone who follows it when that is another day.
    void turnTo(const QDateTime &moment)
    {
        const bool newDay = moment.date() != day;
        day = moment.date();
        time = moment.time();
        if (newDay)
            emit dayBegan();
    }

    QDate day;
    QTime time;
};
