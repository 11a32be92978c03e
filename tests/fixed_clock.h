#pragma once

#include "app/clock.h"

// Today at noon (or at a time the test sets), on a day the test chooses and may change.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDate day, QTime time = QTime(12, 0)) : day(day), time(time) {}
    QDateTime now() const override { return QDateTime(day, time); }
    QDate day;
    QTime time;
};

