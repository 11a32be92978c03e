#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

// Today's local date. Tests pin it with setTodayForTesting; an empty function restores the clock.
QDate currentDate();
void setTodayForTesting(std::function<QDate()> today);

// Milliseconds from `now` to the next local midnight, when the date changes.
qint64 msecsToNextMidnight(const QDateTime &now);
