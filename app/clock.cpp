/*
 * Measures the wait in now's own time zone.
 */
#include "app/clock.h"

#include <QTimeZone>

qint64 msecsToNextMidnight(const QDateTime &now)
{
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    // At 23:59:59.000 this gives 1000.
    return std::max<qint64>(now.msecsTo(midnight), 1);
}
