/*
 * Checks the countdown in the day editor: starting, pausing, running out, resetting and refusing
 * bad input. Most tests set the clock and call the tick handler themselves, so minutes pass at
 * once and the results do not depend on the speed of the machine. The remaining time follows from
 * the clock and not from the number of ticks, so a test may jump ahead by any amount. One test
 * switches to the real clock and waits for a real timer signal.
 */
#include "day_editor/countdown.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Drives the countdown's handlers directly on a hand-moved clock: a tick is a call of TTimeTimer
// at the time the test sets.
class DayEditorCountdownTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneMinuteRunsOut();
    void pauseAndResume();
    void ninetyMinutes();
    void lateTicksCatchUp();
    void zeroAndNegativeRunUntilReset_data();
    void zeroAndNegativeRunUntilReset();
    void resetFromAnyState_data();
    void resetFromAnyState();
    void badMinutesChangeNothing_data();
    void badMinutesChangeNothing();
    void countdownOutlivesTheDayShown();
    void firstRealTickComesAfterASecond();
    void screenReaderHearsTheCountdown();

private:
    // What a press does depends on the state: it reads the minutes and starts when no count is
    // loaded, pauses a running count and resumes a paused one.
    void press() { editor->btnTime->click(); }
    void tickAt(qint64 ms)
    {
        // The clock must be moved before the handler runs, because the handler works out the
        // remaining time from it.
        setNow(ms);
        editor->TTimeTimer();
    }
    // Moves the clock without a tick. The value is an absolute time in milliseconds; tests that
    // press without setting it count on the clock standing at 0.
    void setNow(qint64 ms) { program->countdownClock.now = ms; }
    qint32 remainingSeconds() const { return editor->countdown().remainingSeconds(); }

    // Taken from Form2 after start() and cleared after stop(), so it is valid only while a test
    // runs.
    TForm2 *editor = nullptr;
};

void DayEditorCountdownTest::init()
{
    start();
    editor = Form2;
}

void DayEditorCountdownTest::cleanup()
{
    stop();
    editor = nullptr;
}

void DayEditorCountdownTest::oneMinuteRunsOut()
{
    editor->edtTime->setText(u"1"_qs);
    press();
    QCOMPARE(editor->btnTime->text(), u"ストップ"_qs);
    QVERIFY(editor->TTime->isActive());
    QCOMPARE(remainingSeconds(), 60);

    // Stops at second 59, where one second is left. The tick at 60 seconds is kept apart because
    // it ends the count and behaves differently.
    for (int second = 1; second < 60; ++second) {
        tickAt(second * 1000);
        QCOMPARE(editor->lblTime->text(), remainingTimeText(60 - second));
    }
    QCOMPARE(editor->lblTime->text(), u"00:00:01"_qs);
    QVERIFY(boxes->boxes.isEmpty());

    tickAt(60'000);
    QCOMPARE(boxes->texts(), QStringList{u"時間です"_qs});
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Plain);
    // Running out does not redraw anything: the label keeps the last second shown and the button
    // its caption. The stopped timer and the count of 0 are what mark the end.
    QCOMPARE(editor->lblTime->text(), u"00:00:01"_qs);
    QCOMPARE(editor->btnTime->text(), u"ストップ"_qs);
    QVERIFY(!editor->TTime->isActive());
    QCOMPARE(remainingSeconds(), 0);

    // The next press reads the field again and starts a new minute.
    press();
    QCOMPARE(remainingSeconds(), 60);
    QVERIFY(editor->TTime->isActive());
    // The new minute began at 60,000 ms, the time of the press, so one second later 59 seconds are
    // left.
    tickAt(61'000);
    QCOMPARE(editor->lblTime->text(), u"00:00:59"_qs);
}

void DayEditorCountdownTest::pauseAndResume()
{
    editor->edtTime->setText(u"4"_qs);
    press();
    // Four minutes are 240 seconds; after 50 of them 190 are left, shown as 00:03:10. The 450
    // seconds of pause below take nothing away, so one second after resuming 189 are left.
    tickAt(50'000);
    QCOMPARE(editor->lblTime->text(), u"00:03:10"_qs);

    press(); // pause
    QCOMPARE(editor->btnTime->text(), u"スタート"_qs);
    QVERIFY(!editor->TTime->isActive());
    editor->edtTime->setText(u"99"_qs); // not read again while a count is loaded

    setNow(500'000); // a long pause does not count
    press();
    QCOMPARE(editor->btnTime->text(), u"ストップ"_qs);
    tickAt(501'000);
    QCOMPARE(editor->lblTime->text(), u"00:03:09"_qs);
}

void DayEditorCountdownTest::ninetyMinutes()
{
    editor->edtTime->setText(u"90"_qs);
    press();
    // 90 minutes are 5,400 seconds. The 5,399 left after one second are shown with an hour part,
    // not as 89 minutes.
    tickAt(1000);
    QCOMPARE(editor->lblTime->text(), u"01:29:59"_qs);
}

void DayEditorCountdownTest::lateTicksCatchUp()
{
    editor->edtTime->setText(u"1"_qs);
    press();
    tickAt(3400); // a modal box held the loop: three seconds passed
    QCOMPARE(editor->lblTime->text(), u"00:00:57"_qs);
    // Only whole seconds count, so 3,400 ms took away three. The time is measured on from the
    // start and not from the late tick, so the spare 400 ms are kept and the fourth second is
    // complete at 4,000 ms.
    tickAt(4000);
    QCOMPARE(editor->lblTime->text(), u"00:00:56"_qs);

    // The machine slept past the end: the countdown ends on the first tick after waking.
    tickAt(3'600'000);
    QCOMPARE(boxes->texts(), QStringList{u"時間です"_qs});
    // The count stops at 0 although the clock is almost an hour past the end, and the message
    // comes once.
    QCOMPARE(remainingSeconds(), 0);
    QVERIFY(!editor->TTime->isActive());
}

void DayEditorCountdownTest::zeroAndNegativeRunUntilReset_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::newRow("zero") << u"0"_qs;
    QTest::newRow("negative") << u"-1"_qs;
}

// A count that starts at zero or below does not end by itself: after 120 ticks the timer still
// runs and no box has appeared. The label stays at zero while the count behind it is negative.
void DayEditorCountdownTest::zeroAndNegativeRunUntilReset()
{
    QFETCH(QString, minutes);
    editor->edtTime->setText(minutes);
    press();
    for (int second = 1; second <= 120; ++second)
        tickAt(second * 1000);
    QVERIFY(editor->TTime->isActive());
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(editor->lblTime->text(), u"00:00:00"_qs);
    QVERIFY(remainingSeconds() < 0);

    // Presses pause and resume without reading the field.
    press();
    QVERIFY(!editor->TTime->isActive());
    press();
    QVERIFY(editor->TTime->isActive());

    editor->btnReset->click();
    QCOMPARE(remainingSeconds(), 0);
    QVERIFY(!editor->TTime->isActive());
}

// One press leaves the count running and two leave it paused. Fractions of a minute are accepted:
// 0.05 minutes are 3 seconds, so three ticks use them up.
void DayEditorCountdownTest::resetFromAnyState_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("caption");

    QTest::newRow("running") << u"5"_qs << 1 << 1 << true << u"ストップ"_qs;
    QTest::newRow("paused") << u"5"_qs << 2 << 0 << false << u"スタート"_qs;
    // Run out (three seconds): stopped, yet the button still reads "ストップ".
    QTest::newRow("run out") << u"0.05"_qs << 1 << 3 << false << u"ストップ"_qs;
}

void DayEditorCountdownTest::resetFromAnyState()
{
    QFETCH(QString, minutes);
    QFETCH(int, presses);
    QFETCH(int, ticks);
    QFETCH(bool, running);
    QFETCH(QString, caption);
    editor->edtTime->setText(minutes);
    for (int i = 0; i < presses; ++i)
        press();
    for (int i = 1; i <= ticks; ++i)
        tickAt(i * 1000);
    QCOMPARE(editor->TTime->isActive(), running);
    QCOMPARE(editor->btnTime->text(), caption);
    // The row that runs out has already recorded its message. Clearing the list leaves only the
    // conversion error for the last comparison.
    boxes->boxes.clear();
    editor->btnReset->click();
    QCOMPARE(editor->lblTime->text(), u"00:00:00"_qs);
    QCOMPARE(editor->edtTime->text(), QString());
    QCOMPARE(editor->btnTime->text(), u"スタート"_qs);
    QVERIFY(!editor->TTime->isActive());
    QCOMPARE(remainingSeconds(), 0);

    // With the field emptied, the next press is a conversion error.
    press();
    QCOMPARE(boxes->texts(), QStringList{u"String型から Double 型へのバリアント型変換はできません."_qs});
}

void DayEditorCountdownTest::badMinutesChangeNothing_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << u"abc"_qs << u"String型から Double 型へのバリアント型変換はできません."_qs;
    // 1e9 would itself fit into a 32-bit integer, but as seconds it is 60,000,000,000, far above
    // the limit of 2,147,483,647.
    QTest::newRow("overflow") << u"1e9"_qs
                              << u"Double 型から Integer 型へのバリアント型変換でのオーバーフローエラー."_qs;
}

void DayEditorCountdownTest::badMinutesChangeNothing()
{
    QFETCH(QString, minutes);
    QFETCH(QString, message);
    editor->edtTime->setText(minutes);
    press();
    QCOMPARE(boxes->texts(), QStringList{message});
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Error);
    // A refused press must leave no trace: no count loaded, no timer running and the caption still
    // offering a start.
    QCOMPARE(remainingSeconds(), 0);
    QVERIFY(!editor->TTime->isActive());
    QCOMPARE(editor->btnTime->text(), u"スタート"_qs);
}

void DayEditorCountdownTest::countdownOutlivesTheDayShown()
{
    editor->edtTime->setText(u"1"_qs);
    press();
    renderMonth(*mainWindow, u"2026"_qs, u"12"_qs);
    // Index 5 is not the 5th here: 1 December 2026 is a Tuesday, so the cell shows the 4th. The
    // test only needs some day to be opened.
    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    editor->close();
    QVERIFY(!editor->isVisible());
    QVERIFY(editor->TTime->isActive());
    tickAt(60'000);
    QCOMPARE(boxes->texts(), QStringList{u"時間です"_qs});
}

void DayEditorCountdownTest::firstRealTickComesAfterASecond()
{
    // Has to be switched before the press, so that the start and the tick are measured on the same
    // clock.
    program->countdownClock.real = true;
    QSignalSpy ticks(editor->TTime, &QTimer::timeout);
    editor->edtTime->setText(u"1"_qs);
    QElapsedTimer sincePress;
    sincePress.start();
    press();
    // wait() runs the event loop until the first timeout or for at most five seconds. When it
    // returns, the editor's own handler for that signal has run too, so the label can be checked.
    QVERIFY(ticks.wait(5000));
    // The bound lies below 1,000 ms because Qt's coarse timers may fire up to five percent early.
    // It still rules out a tick right after the press.
    QVERIFY2(sincePress.elapsed() >= 900, qPrintable(QString::number(sincePress.elapsed())));
    QCOMPARE(editor->lblTime->text(), u"00:00:59"_qs);
}

// The accessible names must follow the visible texts through start, tick and reset; one second
// into five minutes, 299 seconds are left, spoken as 00:04:59.
void DayEditorCountdownTest::screenReaderHearsTheCountdown()
{
    const auto spoken = [](QObject *object) {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
    };
    QCOMPARE(spoken(editor->lblTime), u"00:00:00"_qs);
    QCOMPARE(spoken(editor->btnTime), u"スタート"_qs);

    editor->edtTime->setText(u"5"_qs);
    press();
    tickAt(1000);
    QCOMPARE(spoken(editor->lblTime), u"00:04:59"_qs);
    QCOMPARE(spoken(editor->btnTime), u"ストップ"_qs);

    editor->btnReset->click();
    QCOMPARE(spoken(editor->lblTime), u"00:00:00"_qs);
    QCOMPARE(spoken(editor->btnTime), u"スタート"_qs);
}

QTEST_MAIN(DayEditorCountdownTest)
#include "tst_day_editor_countdown.moc"
