#pragma once

#include <QtGlobal>

// The countdown's clock in milliseconds from an arbitrary origin. It keeps counting while the
// machine sleeps and ignores changes of the wall clock, so a countdown ends on time after a
// suspend or a time-zone change: CLOCK_BOOTTIME on Linux, the tick count on Windows. Tests hand in
// one that says what time it is.
class CountdownClock {
public:
    virtual ~CountdownClock() = default;
    virtual qint64 nowMs() const;
};
