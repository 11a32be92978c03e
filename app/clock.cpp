#include "app/clock.h"

#include <QTimeZone>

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

qint64 msecsToNextMidnight(const QDateTime &now)
{
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    return std::max<qint64>(now.msecsTo(midnight), 1);
}
