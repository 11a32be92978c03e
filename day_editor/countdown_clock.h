#pragma once

#include <QtGlobal>
#include <functional>

// The countdown's clock in milliseconds from an arbitrary origin. It keeps counting while the
// machine sleeps and ignores changes of the wall clock, so a countdown ends on time after a
// suspend or a time-zone change: CLOCK_BOOTTIME on Linux, the tick count on Windows.
qint64 countdownClockNow();

// Replaces the clock so tests decide what time it is; an empty function restores the real clock.
void setCountdownClockForTesting(std::function<qint64()> clock);
