/*
 * Merges a burst of events into one signal: each event restarts a single-shot timer, but never
 * past the burst's deadline.
 */
#include "sync/internal/event_settling.h"

#include <algorithm>

EventSettling::EventSettling(std::chrono::milliseconds quiet, std::chrono::milliseconds longest, QObject *parent)
    : QObject(parent), quiet_(quiet), longest_(longest)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &EventSettling::settled);
}

void EventSettling::note()
{
    if (!timer_.isActive())
        burstEnds_ = QDeadlineTimer(longest_);
    // With 150 ms quiet and 500 ms longest, an event 400 ms into the burst waits only 100 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(burstEnds_.remainingTimeAsDuration());
    timer_.start(std::min(quiet_, left));
}
