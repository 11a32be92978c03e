#pragma once

#include <QString>

// The day editor's kitchen timer, apart from its widgets. There is one countdown for the whole
// program; the window owns the one-second timer and calls these from its handlers.

// Seconds left on the countdown, 0 at start-up. 0 means that no countdown is loaded, so the next
// start reads the minutes field again. Zero or negative minutes load a count of 0 or below, which
// runs on below 0 without ever ending by itself; only a reset clears it.
extern qint32 RemainingSeconds;

// "%02d:%02d:%02d" of hours (s / 3600, three or more digits from 100 hours on), minutes and
// seconds. Meant for the positive counts the label shows.
QString remainingTimeText(qint32 seconds);

enum class TickOutcome {
    ShowTime, // still running: show remainingTimeText(RemainingSeconds)
    TimeUp,   // the count reached 0: stop the timer, announce it, leave the label as it was
    Silent,   // zero or negative minutes: nothing to show, keep running
};

// Keeps a running countdown on the real clock instead of trusting the timer to tick exactly once a
// second. It remembers the last counted second; a tick takes off every whole second that has passed
// since then, so ticks that come late or not at all (a busy event loop, a modal box, a machine that
// slept) are caught up, and a countdown ends within a second of its length. Times are milliseconds
// of countdownClockNow().
class CountdownPace {
public:
    // Every start and every resume: the first full second begins now. A pause therefore does not
    // count, and the part of a second that ran before a pause is not carried over.
    void start(qint64 nowMs);

    // One tick: the whole seconds that have passed since the last counted second, at least 1 (a
    // tick that comes a little early still takes its second off), and the last counted second moves
    // on by as many. It moves by whole seconds from the start, never to `nowMs`, so early and late
    // ticks do not shift the schedule.
    qint32 secondsToCountDown(qint64 nowMs);

private:
    qint64 lastCountedMs_ = 0;
};

// One tick of a running countdown: takes `seconds` (at least 1) off RemainingSeconds.
// - A positive count that stays above 0: ShowTime.
// - A positive count that reaches or passes 0 (a late tick may take off several seconds): TimeUp,
//   with RemainingSeconds set to 0 so that the next start reads the minutes field again.
// - A count that was already 0 or below: Silent, and it runs on below 0. Far below, it stays at the
//   lowest 32-bit value rather than wrapping round to a positive count that would end by itself.
TickOutcome countDown(qint32 seconds);
