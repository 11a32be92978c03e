#include "day_editor/countdown_clock.h"

#if defined(Q_OS_LINUX)
#include <time.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#else
#include <chrono>
#endif

qint64 CountdownClock::nowMs() const
{
#if defined(Q_OS_LINUX)
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#elif defined(Q_OS_WIN)
    // Counts since boot, sleep and hibernation included, and does not follow the wall clock.
    return qint64(GetTickCount64());
#else
    // Ignores the wall clock; whether it counts through sleep depends on the system.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}
