#pragma once

#include <QDate>
#include <functional>

// Today's local date. Tests pin it with setTodayForTesting; an empty function restores the clock.
QDate currentDate();
void setTodayForTesting(std::function<QDate()> today);
