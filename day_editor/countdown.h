#pragma once

#include <QObject>
#include <QString>

class CountdownClock;
class QTimer;

// "%02d:%02d:%02d" of hours (s / 3600, three or more digits from 100 hours on), minutes and
// seconds. Meant for the positive counts the label shows.
QString remainingTimeText(qint32 seconds);

enum class TickOutcome {
    ShowTime, // still running: show remainingTimeText of the remaining seconds
    TimeUp,   // the count reached 0: the countdown has stopped; announce it, leave the label as it was
    Silent,   // zero or negative minutes: nothing to show, keep running
};

// Keeps a running countdown on the real clock instead of trusting the timer to tick exactly once a
// second. It remembers the last counted second; a tick takes off every whole second that has passed
// since then, so ticks that come late or not at all (a busy event loop, a modal box, a machine that
// slept) are caught up, and a countdown ends within a second of its length. Times are milliseconds
// of the countdown's clock.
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

// The program's one kitchen timer, apart from the widgets that show it: the seconds left, the
// one-second tick and its pace. The day editor owns it; its handlers load, start, pause and reset it,
// and show what each tick tells.
class Countdown : public QObject {
    Q_OBJECT
public:
    Countdown(const CountdownClock &clock, QObject *parent = nullptr);

    // Seconds left, 0 at first. 0 means that no countdown is loaded, so the next start reads the
    // minutes field again. Zero or negative minutes load a count of 0 or below, which runs on below 0
    // without ever ending by itself; only a reset clears it.
    qint32 remainingSeconds() const { return RemainingSeconds; }
    void load(qint32 seconds) { RemainingSeconds = seconds; }

    // The one-second timer (its object name is "TTime"); running while it is active.
    QTimer *timer() const { return timer_; }
    bool isRunning() const;

    // Starts or resumes: the first tick comes a full second from now.
    void start();
    // Pauses at once, keeping the seconds left.
    void pause();
    // Stops and unloads: the seconds left are 0.
    void reset();

    // What one tick of the timer does: takes off the seconds that have passed (at least 1).
    // - A positive count that stays above 0: ShowTime.
    // - A positive count that reaches or passes 0 (a late tick may take off several seconds): TimeUp;
    //   the count is 0, so that the next start reads the minutes field again, and the timer stops.
    // - A count that was already 0 or below: Silent, and it runs on below 0. Far below, it stays at
    //   the lowest 32-bit value rather than wrapping round to a positive count that would end by itself.
    TickOutcome tick();

signals:
    // The timer's one-second tick; whoever shows the countdown calls tick().
    void ticked();

private:
    const CountdownClock &clock_;
    QTimer *timer_;
    CountdownPace pace_;
    qint32 RemainingSeconds = 0;
};
