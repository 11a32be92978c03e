/*
 * Counts loaded seconds down against a clock, with the QTimer serving only as a prompt. A timeout
 * goes out as ticked(), whose receiver calls tick(); that asks the pace how many seconds to take
 * off. start() has to come before ticks, since it sets the pace's reference time.
 */
#include "day_editor/countdown.h"

#include "day_editor/countdown_clock.h"
#include "foundation/text_conversions.h"

#include <QTimer>
#include <algorithm>
#include <limits>

QString remainingTimeText(qint32 seconds)
{
    return Format("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 3600 % 60);
}

void CountdownPace::start(qint64 nowMs)
{
    lastCountedMs_ = nowMs;
}

qint32 CountdownPace::secondsToCountDown(qint64 nowMs)
{
    const qint64 wholeSeconds = (nowMs - lastCountedMs_) / 1000;
    const qint32 seconds = qint32(std::clamp<qint64>(wholeSeconds, 1, std::numeric_limits<qint32>::max()));
    // Started at 0, a tick at 990 takes 1 and moves this to 1000; one at 3200 then takes 2,
    // leaving 200 ms for later.
    lastCountedMs_ += qint64(seconds) * 1000;
    return seconds;
}

Countdown::Countdown(const CountdownClock &clock, QObject *parent)
    : QObject(parent), clock_(clock), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("TTime"));
    timer_->setInterval(1000);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &Countdown::ticked);
}

bool Countdown::isRunning() const
{
    return timer_->isActive();
}

void Countdown::start()
{
    pace_.start(clock_.nowMs());
    timer_->start();
}

void Countdown::pause()
{
    timer_->stop();
}

void Countdown::reset()
{
    timer_->stop();
    RemainingSeconds = 0;
}

TickOutcome Countdown::tick()
{
    const qint32 seconds = pace_.secondsToCountDown(clock_.nowMs());
    const qint32 before = RemainingSeconds;
    // Subtracts in 64 bits, as a count near the lowest qint32 would overflow before the clamp.
    const qint64 after = std::clamp<qint64>(qint64(before) - seconds, std::numeric_limits<qint32>::min(),
                                            std::numeric_limits<qint32>::max());
    // Must precede the next check, which such counts would also meet, giving TimeUp.
    if (before <= 0) {
        RemainingSeconds = qint32(after);
        return TickOutcome::Silent;
    }
    if (after <= 0) {
        RemainingSeconds = 0;
        timer_->stop();
        return TickOutcome::TimeUp;
    }
    RemainingSeconds = qint32(after);
    return TickOutcome::ShowTime;
}
