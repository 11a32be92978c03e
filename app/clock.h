#pragma once

#include <QDate>
#include <QDateTime>

// The local date and time as the program sees them. The windows are given one: the program's reads
// the system clock, and tests hand in one that says what day it is.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
};

// Milliseconds from `now` to the next local midnight, when the date changes.
qint64 msecsToNextMidnight(const QDateTime &now);
