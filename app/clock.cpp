#include "app/clock.h"

namespace {
std::function<QDate()> &todayReplacement()
{
    static std::function<QDate()> today;
    return today;
}
} // namespace

QDate currentDate()
{
    return todayReplacement() ? todayReplacement()() : QDate::currentDate();
}

void setTodayForTesting(std::function<QDate()> today)
{
    todayReplacement() = std::move(today);
}
