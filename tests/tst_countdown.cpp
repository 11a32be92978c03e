/*
 * Tests a countdown from the minutes typed into the day editor to the message at its end: reading
 * the text, writing the remaining time, turning clock moments into whole seconds, and counting
 * them off. Most tests take their rows from a data table. Time is simulated by setting the
 * injected clock's now before each press or tick, so a row can span hours without waiting. Lists
 * of Event drive both a bare CountdownPace and the complete editor, while a TimerModel generates
 * the ticks of a 90-minute run. The last test alone reads the real clock and compares it with the
 * system's uptime.
 */
#include "day_editor/countdown.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/minutes_text.h"
#include "day_editor/unit2.h"
#include "foundation/app_error.h"
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {

constexpr qint32 int32Min = std::numeric_limits<qint32>::min();
constexpr qint32 int32Max = std::numeric_limits<qint32>::max();

// The conversion errors are compared with these texts as a whole, so a change of wording or of a
// single space in the messages fails the rows that expect them.
const QString notANumber = u"String型から Double 型へのバリアント型変換はできません"_qs;
const QString overflow = u"Double 型から Integer 型へのバリアント型変換でのオーバーフローエラー"_qs;
// Expected as the text of the message box at the end of a countdown, not as text of the label.
const QString timeUp = u"時間です"_qs;

// What happens to a running countdown at a moment: a press that starts or resumes it, or a tick.
struct Event {
    bool isStart = false;
    qint64 atMs = 0;
    qint32 expectedSeconds = 0; // for a tick: the seconds it takes off
};

// A start has no seconds to check, so its expectedSeconds stays 0 and is not compared.
Event startAt(qint64 atMs)
{
    return {true, atMs, 0};
}
// An ordinary tick takes off one second, hence the default; rows spell out the number where a tick
// has to catch up.
Event tickAt(qint64 atMs, qint32 expectedSeconds = 1)
{
    return {false, atMs, expectedSeconds};
}

// How the one-second timer of a simulated countdown behaves.
struct TimerModel {
    int earliestMs = 0;           // how early (negative) or late a tick is handled, at least ...
    int latestMs = 0;             // ... and at most
    bool dueFromLastTick = false; // the next tick is due a second after the last one was handled
    int stallEvery = 0;           // every so many ticks the event loop is held up ...
    int stallMs = 0;              // ... this long
};

} // namespace

// These types are columns of the data tables, which hold their values through Qt's meta-type
// system and give them back in QFETCH.
Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(TickOutcome)
Q_DECLARE_METATYPE(TimerModel)

class CountdownTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests, and calls a slot ending in _data first to fill the
    // table for its namesake, which then runs once per row. The two names must therefore stay in
    // step.
    void minutesText_data();
    void minutesText();
    void remainingTime_data();
    void remainingTime();
    void pace_data();
    void pace();
    void tick_data();
    void tick();
    void runs_data();
    void runs();
    void staysOnTheClock_data();
    void staysOnTheClock();
    void clockCountsFromBoot();
};

void CountdownTest::minutesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // An empty error means that the text must convert to the given seconds. In rows with an error
    // the seconds are a filler 0 that is not compared.
    QTest::addColumn<QString>("error");

    QTest::newRow("integer") << u"90"_qs << 5400 << QString();
    QTest::newRow("one") << u"1"_qs << 60 << QString();
    QTest::newRow("zero") << u"0"_qs << 0 << QString();
    QTest::newRow("leading zeros") << u"007"_qs << 420 << QString();
    QTest::newRow("fraction") << u"1.5"_qs << 90 << QString();
    QTest::newRow("no integer part") << u".5"_qs << 30 << QString();
    QTest::newRow("no fraction part") << u"5."_qs << 300 << QString();
    // Halves are rounded to the even second: 0.075 minutes are 4.5 seconds and give 4, while 0.025
    // minutes are 1.5 seconds and give 2. Rounding halves up would break the first of these rows,
    // cutting off the fraction the second.
    QTest::newRow("tie goes down to even") << u"0.075"_qs << 4 << QString();
    QTest::newRow("tie goes up to even") << u"0.025"_qs << 2 << QString();
    QTest::newRow("just below half") << u"0.0083"_qs << 0 << QString();
    QTest::newRow("just above half") << u"0.0084"_qs << 1 << QString();
    QTest::newRow("negative tie") << u"-0.075"_qs << -4 << QString();
    QTest::newRow("exponent") << u"1e1"_qs << 600 << QString();
    QTest::newRow("capital exponent") << u"1E1"_qs << 600 << QString();
    QTest::newRow("exponent with plus") << u"1e+1"_qs << 600 << QString();
    QTest::newRow("negative exponent") << u"15e-1"_qs << 90 << QString();
    QTest::newRow("fraction and exponent") << u"1.5e1"_qs << 900 << QString();
    // Too small for a double, the number becomes 0 and is accepted, unlike 1e400 below, which is
    // too large and raises the overflow error.
    QTest::newRow("exponent below doubles") << u"1e-400"_qs << 0 << QString();
    QTest::newRow("spaces around") << u"  90 "_qs << 5400 << QString();
    QTest::newRow("plus sign") << u"+3"_qs << 180 << QString();
    QTest::newRow("minus sign") << u"-1"_qs << -60 << QString();
    QTest::newRow("negative zero") << u"-0"_qs << 0 << QString();
    QTest::newRow("full-width digits") << u"９０"_qs << 5400 << QString();
    QTest::newRow("full-width point") << u"１．５"_qs << 90 << QString();
    QTest::newRow("full-width minus") << u"－２"_qs << -120 << QString();
    QTest::newRow("full-width plus") << u"＋２"_qs << 120 << QString();
    QTest::newRow("full-width exponent") << u"１ｅ１"_qs << 600 << QString();
    QTest::newRow("mixed widths") << u"1．5"_qs << 90 << QString();
    QTest::newRow("ideographic spaces") << u"　９０　"_qs << 5400 << QString();
    // The limits are met after rounding: 35791394 minutes are 2147483640 seconds and 0.1166
    // minutes add 6.996, which rounds to the 7 that makes int32Max. On the negative side 0.1333
    // minutes are 7.998 seconds, which round to the 8 that makes int32Min.
    QTest::newRow("largest count") << u"35791394.1166"_qs << int32Max << QString();
    QTest::newRow("lowest count") << u"-35791394.1333"_qs << int32Min << QString();

    // 0.125 minutes are 7.5 seconds, and the tie goes to the even 8, one second more than
    // int32Max. The range therefore has to be checked on the rounded value.
    QTest::newRow("tie past the largest") << u"35791394.125"_qs << 0 << overflow;
    QTest::newRow("below the lowest") << u"-35791394.15"_qs << 0 << overflow;
    QTest::newRow("ten billion") << u"1e10"_qs << 0 << overflow;
    QTest::newRow("beyond doubles") << u"1e400"_qs << 0 << overflow;
    QTest::newRow("negative beyond doubles") << u"-1e400"_qs << 0 << overflow;

    QTest::newRow("empty") << QString() << 0 << notANumber;
    QTest::newRow("only spaces") << u"   "_qs << 0 << notANumber;
    QTest::newRow("only an ideographic space") << u"　"_qs << 0 << notANumber;
    QTest::newRow("letters") << u"abc"_qs << 0 << notANumber;
    QTest::newRow("unit after the number") << u"90分"_qs << 0 << notANumber;
    QTest::newRow("comma as decimal separator") << u"1,5"_qs << 0 << notANumber;
    QTest::newRow("digit grouping") << u"1,000"_qs << 0 << notANumber;
    QTest::newRow("hexadecimal") << u"0x10"_qs << 0 << notANumber;
    QTest::newRow("dollar hexadecimal") << u"$10"_qs << 0 << notANumber;
    QTest::newRow("inf") << u"inf"_qs << 0 << notANumber;
    QTest::newRow("infinity") << u"Infinity"_qs << 0 << notANumber;
    QTest::newRow("nan") << u"nan"_qs << 0 << notANumber;
    QTest::newRow("lone point") << u"."_qs << 0 << notANumber;
    QTest::newRow("lone sign") << u"-"_qs << 0 << notANumber;
    QTest::newRow("two signs") << u"+-1"_qs << 0 << notANumber;
    QTest::newRow("space after the sign") << u"- 1"_qs << 0 << notANumber;
    QTest::newRow("space between digits") << u"1 0"_qs << 0 << notANumber;
    QTest::newRow("two points") << u"1.2.3"_qs << 0 << notANumber;
    QTest::newRow("exponent without digits") << u"1e"_qs << 0 << notANumber;
    QTest::newRow("exponent with only a sign") << u"1e-"_qs << 0 << notANumber;
    QTest::newRow("exponent without a number") << u"e5"_qs << 0 << notANumber;
    // Spaces and ideographic spaces around the number are accepted, but a tab is not.
    // QString::trimmed would remove the tab as well and let this text through.
    QTest::newRow("tab") << u"\t90"_qs << 0 << notANumber;
    QTest::newRow("full-width comma") << u"１，５"_qs << 0 << notANumber;
    QTest::newRow("Arabic-Indic digits") << u"٩٠"_qs << 0 << notANumber;
    QTest::newRow("prolonged sound mark as minus") << u"ー2"_qs << 0 << notANumber;
}

void CountdownTest::minutesText()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(QString, error);

    if (error.isEmpty()) {
        QCOMPARE(secondsOfMinutesText(text), seconds);
        return;
    }
    try {
        secondsOfMinutesText(text);
        // QFAIL records the failure and returns from the function instead of throwing, so the
        // catch below sees only what the conversion raised.
        QFAIL("no error");
    } catch (const AppError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

void CountdownTest::remainingTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << 0 << u"00:00:00"_qs;
    QTest::newRow("last second") << 1 << u"00:00:01"_qs;
    QTest::newRow("under a minute") << 59 << u"00:00:59"_qs;
    QTest::newRow("a minute") << 60 << u"00:01:00"_qs;
    QTest::newRow("minutes and seconds") << 190 << u"00:03:10"_qs;
    QTest::newRow("under an hour") << 3599 << u"00:59:59"_qs;
    QTest::newRow("an hour") << 3600 << u"01:00:00"_qs;
    QTest::newRow("first tick of 90 minutes") << 5399 << u"01:29:59"_qs;
    QTest::newRow("under 100 hours") << 359999 << u"99:59:59"_qs;
    // The hours have at least two digits and grow beyond that; they neither wrap at a day nor stop
    // at 99.
    QTest::newRow("100 hours") << 360000 << u"100:00:00"_qs;
    // 2147483647 seconds are 596523 hours and 847 seconds, and those are 14 minutes and 7 seconds.
    QTest::newRow("largest count") << int32Max << u"596523:14:07"_qs;
}

void CountdownTest::remainingTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    QCOMPARE(remainingTimeText(seconds), text);
}

void CountdownTest::pace_data()
{
    QTest::addColumn<QList<Event>>("events");

    QTest::newRow("on time") << QList<Event>{startAt(0), tickAt(1000), tickAt(2000), tickAt(3000)};
    QTest::newRow("3.4 s late, then back on schedule")
        << QList<Event>{startAt(0), tickAt(1000), tickAt(4400, 3), tickAt(5000)};
    QTest::newRow("3.4 s late, then due a second after it")
        << QList<Event>{startAt(0), tickAt(1000), tickAt(4400, 3), tickAt(5400), tickAt(6400)};
    // The late tick takes off the 3 whole seconds of 3.4, and the remaining 400 ms are not lost:
    // counted up to 3000, the tick at 4000 takes off 1 more.
    QTest::newRow("first tick late") << QList<Event>{startAt(0), tickAt(3400, 3), tickAt(4000)};
    // Lateness adds up until it makes a whole second. The ticks at 1400 and 2800 take off 1 each,
    // which counts up to 2000; at 4200 there are 2.2 seconds to account for, so that tick takes
    // off 2.
    QTest::newRow("a little late each time")
        << QList<Event>{startAt(0), tickAt(1400), tickAt(2800), tickAt(4200, 2), tickAt(5600)};
    // The tick at 1950 comes 50 ms early but still takes off a full second, and it counts as the
    // one due at 2000. The tick at 3000 then takes off 1, not 2.
    QTest::newRow("early tick") << QList<Event>{startAt(0), tickAt(1000), tickAt(1950), tickAt(3000)};
    // Had the early tick moved the last counted second to 950, the late tick would take off 2.
    QTest::newRow("early tick keeps the schedule") << QList<Event>{startAt(0), tickAt(950), tickAt(2999), tickAt(3000)};
    QTest::newRow("early ticks in a row")
        << QList<Event>{startAt(0), tickAt(950), tickAt(1950), tickAt(2950), tickAt(4000)};
    QTest::newRow("resume restarts the second")
        << QList<Event>{startAt(0), tickAt(1000), startAt(5500), tickAt(6500), tickAt(7500)};
    // The 900 ms between the last tick and the resume at 1900 are dropped, so the next second is
    // complete at 2900 and not at 2000.
    QTest::newRow("resume drops the part second before the pause")
        << QList<Event>{startAt(0), tickAt(1000), startAt(1900), tickAt(2900), tickAt(3900)};
    QTest::newRow("machine slept an hour")
        << QList<Event>{startAt(0), tickAt(1000), tickAt(3'601'000, 3600), tickAt(3'602'000)};
    // The gap is twice int32Max seconds, and the result is held at int32Max. The cast comes before
    // the multiplication because the product in milliseconds does not fit 32 bits.
    QTest::newRow("slept longer than a count can hold")
        << QList<Event>{startAt(0), tickAt(qint64(int32Max) * 2000, int32Max)};
    QTest::newRow("clock far from zero") << QList<Event>{startAt(qint64(1) << 50), tickAt((qint64(1) << 50) + 1000)};
}

void CountdownTest::pace()
{
    QFETCH(QList<Event>, events);

    CountdownPace pace;
    for (const Event &event : events) {
        if (event.isStart)
            pace.start(event.atMs);
        else
            QCOMPARE(pace.secondsToCountDown(event.atMs), event.expectedSeconds);
    }
}

void CountdownTest::tick_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<TickOutcome>("outcome");
    QTest::addColumn<int>("after");

    QTest::newRow("counting down") << 60 << 1 << TickOutcome::ShowTime << 59;
    QTest::newRow("two left") << 2 << 1 << TickOutcome::ShowTime << 1;
    // Time is up when a count above zero reaches or passes zero, and what is left is then exactly
    // 0, however far the tick overshoots: 2 less 5 gives 0, not -3.
    QTest::newRow("last second") << 1 << 1 << TickOutcome::TimeUp << 0;
    QTest::newRow("catch-up to the end") << 3 << 3 << TickOutcome::TimeUp << 0;
    QTest::newRow("catch-up past the end") << 2 << 5 << TickOutcome::TimeUp << 0;
    QTest::newRow("catch-up short of the end") << 10 << 3 << TickOutcome::ShowTime << 7;
    QTest::newRow("largest count") << int32Max << 1 << TickOutcome::ShowTime << int32Max - 1;
    QTest::newRow("largest count, longest sleep") << int32Max << int32Max << TickOutcome::TimeUp << 0;
    // A count that starts at zero or below has no end to reach. It goes on downwards without
    // showing anything, and stops at int32Min instead of wrapping round to a positive number.
    QTest::newRow("zero minutes") << 0 << 1 << TickOutcome::Silent << -1;
    QTest::newRow("below zero") << -60 << 1 << TickOutcome::Silent << -61;
    QTest::newRow("catch-up below zero") << -60 << 3 << TickOutcome::Silent << -63;
    QTest::newRow("reaching the lowest") << int32Min + 1 << 1 << TickOutcome::Silent << int32Min;
    QTest::newRow("stops at the lowest") << int32Min + 1 << 5 << TickOutcome::Silent << int32Min;
    QTest::newRow("stays at the lowest") << int32Min << int32Max << TickOutcome::Silent << int32Min;
}

void CountdownTest::tick()
{
    QFETCH(int, before);
    QFETCH(int, seconds);
    QFETCH(TickOutcome, outcome);
    QFETCH(int, after);

    ManualCountdownClock clock;
    Countdown countdown(clock);
    countdown.load(before);
    countdown.start();
    // The whole gap since the start arrives in a single tick. It is computed in 64 bits because
    // the rows go up to int32Max seconds.
    clock.now = qint64(seconds) * 1000;
    QCOMPARE(countdown.tick(), outcome);
    QCOMPARE(countdown.remainingSeconds(), after);
    // Only the end stops the timer.
    QCOMPARE(countdown.isRunning(), outcome != TickOutcome::TimeUp);
}

void CountdownTest::runs_data()
{
    // Presses and ticks, and what each tick shows: the label's new text, "時間です", or nothing.
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QList<Event>>("events");
    // One entry for each tick and none for a start; an empty string means that the tick left the
    // label as it was and opened no box.
    QTest::addColumn<QStringList>("shown");

    QList<Event> oneMinute{startAt(0)};
    QStringList oneMinuteShown;
    for (int second = 1; second <= 60; ++second) {
        oneMinute << tickAt(second * 1000);
        // Second 1 shows 00:00:59 and second 59 shows 00:00:01. Second 60 is expected as the
        // message instead of 00:00:00.
        oneMinuteShown << (second < 60 ? u"00:00:%1"_qs.arg(60 - second, 2, 10, QChar(u'0')) : timeUp);
    }
    // The next press after the end loads a new minute.
    oneMinute << startAt(75'000) << tickAt(76'000);
    oneMinuteShown << u"00:00:59"_qs;
    QTest::newRow("one minute, then another") << u"1"_qs << oneMinute << oneMinuteShown;

    QTest::newRow("ninety minutes") << u"90"_qs << QList<Event>{startAt(0), tickAt(1000)}
                                    << QStringList{u"01:29:59"_qs};
    // 3.2 minutes are 192 seconds, so two ticks lead to 00:03:10. The pause and the resume are
    // both pressed at 9300, and the 7.3 seconds since the last tick take nothing off the count.
    QTest::newRow("pause at 00:03:10 and resume")
        << u"3.2"_qs << QList<Event>{startAt(0), tickAt(1000), tickAt(2000), startAt(9300), tickAt(10'300)}
        << QStringList{u"00:03:11"_qs, u"00:03:10"_qs, u"00:03:09"_qs};
    // 0.05 minutes are 3 seconds. After the first tick 2 are left, and the tick at 4500 finds 3
    // whole seconds gone since 1000, which ends the countdown.
    QTest::newRow("late tick ends it") << u"0.05"_qs << QList<Event>{startAt(0), tickAt(1000), tickAt(4500, 3)}
                                       << QStringList{u"00:00:02"_qs, timeUp};
    QTest::newRow("zero minutes never end")
        << u"0"_qs << QList<Event>{startAt(0), tickAt(1000), tickAt(2000), startAt(5000), tickAt(6000)}
        << QStringList{QString(), QString(), QString()};
    QTest::newRow("negative minutes never end")
        << u"-1"_qs << QList<Event>{startAt(0), tickAt(1000), tickAt(65'000, 64), tickAt(66'000)}
        << QStringList{QString(), QString(), QString()};
}

// Each row is played on the day editor itself: a start is a press of btnTime (a running countdown is
// paused by a press first), a tick is TTimeTimer at that moment of the injected clock.
void CountdownTest::runs()
{
    QFETCH(QString, minutes);
    QFETCH(QList<Event>, events);
    QFETCH(QStringList, shown);

    TestProgram program;
    MessageBoxRecorder &boxes = program.boxes;
    TForm2 &editor = *program.Form2;
    editor.edtTime->setText(minutes);
    QStringList actuallyShown;
    for (const Event &event : events) {
        // Set before the presses and the tick, because they read the clock when they are handled.
        program.countdownClock.now = event.atMs;
        if (event.isStart) {
            // A running countdown needs two presses, one to pause and one to resume. After its end
            // the timer is already stopped, so a single press starts the next one.
            if (editor.TTime->isActive())
                editor.btnTime->click();
            editor.btnTime->click();
            QVERIFY(editor.TTime->isActive());
            QCOMPARE(editor.btnTime->text(), u"ストップ"_qs);
            continue;
        }
        const QString labelBefore = editor.lblTime->text();
        const qint32 secondsBefore = editor.countdown().remainingSeconds();
        const qsizetype boxesBefore = boxes.boxes.size();
        // The handler is called directly, so the rows don't depend on when the real timer fires.
        editor.TTimeTimer();
        if (boxes.boxes.size() > boxesBefore) {
            QCOMPARE(boxes.boxes.size(), boxesBefore + 1);
            QCOMPARE(boxes.boxes.last().kind, MessageBoxKind::Plain);
            QVERIFY(!editor.TTime->isActive());
            QCOMPARE(editor.countdown().remainingSeconds(), 0);
            actuallyShown << boxes.boxes.last().text;
        } else {
            // Compared only while the countdown goes on: at the end the count is cut off at 0 and
            // may drop by less than the tick's seconds.
            QCOMPARE(secondsBefore - editor.countdown().remainingSeconds(), event.expectedSeconds);
            actuallyShown << (editor.lblTime->text() != labelBefore ? editor.lblTime->text() : QString());
        }
    }
    QCOMPARE(actuallyShown, shown);
}

void CountdownTest::staysOnTheClock_data()
{
    QTest::addColumn<TimerModel>("timer");

    QTest::newRow("jitter around the schedule") << TimerModel{-50, 50, false, 0, 0};
    QTest::newRow("handled late, due from the schedule") << TimerModel{0, 400, false, 0, 0};
    // Each tick is on average 20 ms late and the next is due a second after it, so taking off one
    // second per tick would end the 5400 seconds about 108 seconds late.
    QTest::newRow("each tick due a second after the last") << TimerModel{0, 40, true, 0, 0};
    QTest::newRow("modal boxes hold up the loop") << TimerModel{0, 20, false, 997, 3400};
    QTest::newRow("held up, then due a second after") << TimerModel{-20, 20, true, 613, 7250};
}

// A 90-minute countdown under a timer that is jittery, late or held up ends within a second of
// 90 minutes, and on every tick the count is within a second of the time really left.
void CountdownTest::staysOnTheClock()
{
    QFETCH(TimerModel, timer);

    constexpr qint64 length = 90 * 60 * 1000;
    // The fixed seed gives the same jitter on every run, so a failure can be repeated.
    QRandomGenerator jitter(5400);
    ManualCountdownClock clock;
    Countdown countdown(clock);
    countdown.load(secondsOfMinutesText(u"90"_qs));
    countdown.start();

    qint64 due = 1000;
    qint64 previous = 0;
    // The loop has no limit of its own; it ends when time is up or when a check fails.
    for (int tick = 1;; ++tick) {
        // The upper bound of bounded() is exclusive, hence the + 1 that lets latestMs itself
        // occur.
        qint64 handled = due + jitter.bounded(timer.earliestMs, timer.latestMs + 1);
        // stallEvery is tested first because 0 means no stalls and must not become a divisor.
        if (timer.stallEvery && tick % timer.stallEvery == 0)
            handled += timer.stallMs;
        // Keeps the moments strictly increasing, whatever limits a row gives for early ticks.
        handled = std::max(handled, previous + 1);
        previous = handled;

        clock.now = handled;
        const TickOutcome outcome = countdown.tick();
        if (outcome == TickOutcome::TimeUp) {
            QVERIFY2(qAbs(handled - length) < 1000, qPrintable(u"ended at %1 ms"_qs.arg(handled)));
            return;
        }
        QCOMPARE(outcome, TickOutcome::ShowTime);
        const qint64 reallyLeft = length - handled;
        const qint32 shown = countdown.remainingSeconds();
        // For example, a first tick handled at 1400 shows 5399 seconds while 5398.6 are really
        // left, a difference of 400 ms.
        QVERIFY2(qAbs(qint64(shown) * 1000 - reallyLeft) < 1000,
                 qPrintable(u"tick %1 at %2 ms shows %3 s"_qs.arg(tick).arg(handled).arg(shown)));

        due = timer.dueFromLastTick ? handled + 1000 : due + 1000;
        // After a long stall the scheduled moment has already passed. The timer then skips what it
        // missed and starts again a second after the handled tick, instead of firing a burst of
        // overdue ticks.
        if (due <= handled)
            due = handled + 1000;
    }
}

void CountdownTest::clockCountsFromBoot()
{
    const CountdownClock clock;
#if defined(Q_OS_LINUX)
    // /proc/uptime gives the seconds since boot, time asleep included, to a hundredth.
    QFile uptime(u"/proc/uptime"_qs);
    QVERIFY(uptime.open(QIODevice::ReadOnly));
    // The clock is read on both sides of reading the file, so the uptime must lie between the two
    // values. The 20 ms of slack allow for the file's steps of 10 ms.
    const qint64 before = clock.nowMs();
    // The line's first field is the uptime in seconds. If it were missing, value(0) would give an
    // empty array, which converts to 0 and fails the comparison.
    const double uptimeMs = uptime.readLine().split(' ').value(0).toDouble() * 1000;
    const qint64 after = clock.nowMs();
    QVERIFY2(uptimeMs >= before - 20 && uptimeMs <= after + 20,
             qPrintable(u"clock %1…%2 ms, uptime %3 ms"_qs.arg(before).arg(after).arg(uptimeMs)));
#else
    QSKIP("the boot clock is compared with /proc/uptime on Linux only");
#endif
}

// Supplies main() with an application object, which the editor's widgets need. The .moc file is
// included after it because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(CountdownTest)
#include "tst_countdown.moc"
