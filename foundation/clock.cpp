/*
 * Turns two wake-ups, midnight reached and clock changed, into at most one dayBegan() per change
 * of date.
 */
#include "foundation/clock.h"

#include "foundation/wake_up_timer.h"

SystemClock::SystemClock() : midnight_(new WakeUpTimer(this)), lastSeen_(today())
{
    midnight_->setObjectName(QStringLiteral("midnightTimer"));
    connect(midnight_, &WakeUpTimer::fired, this, &SystemClock::lookAtTheDate);
    connect(midnight_, &WakeUpTimer::clockChanged, this, &SystemClock::lookAtTheDate);
    midnight_->armAt(QDateTime(lastSeen_.addDays(1), QTime(0, 0)));
}

void SystemClock::lookAtTheDate()
{
    const QDate day = today();
    // Armed before the early return, because a clock change within the same day also ends the
    // wait.
    midnight_->armAt(QDateTime(day.addDays(1), QTime(0, 0)));
    if (day == lastSeen_)
        return;
    lastSeen_ = day;
    emit dayBegan();
}
