/*
 * Arms real WakeUpTimers and waits on a QSignalSpy for fired(), then compares the clock and the
 * number of firings with what was armed. Each case makes its own timer, so no arming carries over
 * to the next. The 5000 ms given to wait() is an upper limit: it returns as soon as the signal
 * comes.
 */
#include "foundation/wake_up_timer.h"

#include <QSignalSpy>
#include <QTest>

// The real timer on the real clock, with moments a fraction of a second away.
class WakeUpTimerTest : public QObject {
    Q_OBJECT
private slots:
    void firesAtTheMoment();
    void aPassedMomentFiresAtOnce();
    void rearmingReplaces();
    void disarmedNeverFires();
};

void WakeUpTimerTest::firesAtTheMoment()
{
    WakeUpTimer timer;
    QSignalSpy fired(&timer, &WakeUpTimer::fired);
    const QDateTime moment = QDateTime::currentDateTime().addMSecs(300);
    timer.armAt(moment);
    QCOMPARE(timer.armedFor(), moment);
    QVERIFY(fired.wait(5000));
    QVERIFY(QDateTime::currentDateTime() >= moment);
    QCOMPARE(fired.size(), 1);
    // Firing uses up the arming, so armedFor() is an invalid QDateTime again.
    QVERIFY(!timer.armedFor().isValid());
}

void WakeUpTimerTest::aPassedMomentFiresAtOnce()
{
    WakeUpTimer timer;
    QSignalSpy fired(&timer, &WakeUpTimer::fired);
    timer.armAt(QDateTime::currentDateTime().addSecs(-3600));
    QVERIFY(fired.wait(5000));
}

void WakeUpTimerTest::rearmingReplaces()
{
    WakeUpTimer timer;
    QSignalSpy fired(&timer, &WakeUpTimer::fired);
    timer.armAt(QDateTime::currentDateTime().addMSecs(100));
    const QDateTime later = QDateTime::currentDateTime().addMSecs(600);
    // Had the first arming survived, wait() would return after about 100 ms, well before `later`,
    // and the clock check below would fail.
    timer.armAt(later);
    QVERIFY(fired.wait(5000));
    QVERIFY(QDateTime::currentDateTime() >= later);
    QCOMPARE(fired.size(), 1);
}

void WakeUpTimerTest::disarmedNeverFires()
{
    WakeUpTimer timer;
    QSignalSpy fired(&timer, &WakeUpTimer::fired);
    timer.armAt(QDateTime::currentDateTime().addMSecs(100));
    timer.disarm();
    // A second timer armed later fires after the first one's moment: by then the first would have.
    WakeUpTimer witness;
    QSignalSpy witnessFired(&witness, &WakeUpTimer::fired);
    witness.armAt(QDateTime::currentDateTime().addMSecs(400));
    QVERIFY(witnessFired.wait(5000));
    QCOMPARE(fired.size(), 0);
}

QTEST_GUILESS_MAIN(WakeUpTimerTest)
#include "tst_wake_up_timer.moc"
