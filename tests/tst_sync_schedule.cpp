// When the calendar server sync is called: steps the program takes (start-up, saves, a request, 同期を
// やめる), each row with the syncs they make. The waits are for the schedule's own short timers, bounded
// by a condition, never a fixed sleep.

#include "sync/sync_schedule.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int patienceMs = 10'000;

} // namespace

class TestSyncSchedule : public QObject {
    Q_OBJECT

private slots:
    void syncsCalled_data();
    void syncsCalled();
    void periodicWhileOn();
    void periodicStopsWithSync();
};

void TestSyncSchedule::syncsCalled_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("syncs");
    // "settle": waits until no sync after a save is waiting.
    QTest::newRow("start-up") << QStringList{u"start"_qs} << 1;
    QTest::newRow("one save") << QStringList{u"start"_qs, u"save"_qs, u"settle"_qs} << 2;
    QTest::newRow("a burst of saves is one sync")
        << QStringList{u"start"_qs, u"save"_qs, u"save"_qs, u"save"_qs, u"save"_qs, u"settle"_qs} << 2;
    QTest::newRow("two saves apart are two syncs")
        << QStringList{u"start"_qs, u"save"_qs, u"settle"_qs, u"save"_qs, u"settle"_qs} << 3;
    QTest::newRow("on demand") << QStringList{u"start"_qs, u"demand"_qs, u"demand"_qs} << 3;
    QTest::newRow("on demand takes a waiting save along")
        << QStringList{u"start"_qs, u"save"_qs, u"demand"_qs, u"settle"_qs} << 2;
    QTest::newRow("nothing while off") << QStringList{u"save"_qs, u"demand"_qs, u"settle"_qs} << 0;
    QTest::newRow("stop drops a waiting save") << QStringList{u"start"_qs, u"save"_qs, u"stop"_qs, u"settle"_qs} << 1;
    QTest::newRow("nothing after stop") << QStringList{u"start"_qs, u"stop"_qs, u"save"_qs, u"demand"_qs, u"settle"_qs}
                                        << 1;
    QTest::newRow("on again after stop") << QStringList{u"start"_qs, u"stop"_qs, u"start"_qs} << 2;
}

void TestSyncSchedule::syncsCalled()
{
    QFETCH(QStringList, steps);
    QFETCH(int, syncs);
    int called = 0;
    // A periodic sync far beyond the test's time.
    SyncSchedule schedule([&called] { ++called; }, {20ms, 1h});
    for (const QString &step : steps) {
        if (step == u"start")
            schedule.start();
        else if (step == u"stop")
            schedule.stop();
        else if (step == u"save")
            schedule.errandsSaved();
        else if (step == u"demand")
            schedule.syncOnDemand();
        else if (step == u"settle")
            QVERIFY(QTest::qWaitFor([&] { return !schedule.syncAfterSaveWaiting(); }, patienceMs));
        else
            QFAIL(qPrintable(u"no step "_qs + step));
    }
    QCOMPARE(called, syncs);
}

void TestSyncSchedule::periodicWhileOn()
{
    int called = 0;
    SyncSchedule schedule([&called] { ++called; }, {1h, 10ms});
    schedule.start();
    QCOMPARE(called, 1);
    QVERIFY(QTest::qWaitFor([&] { return called >= 4; }, patienceMs));
}

void TestSyncSchedule::periodicStopsWithSync()
{
    int called = 0;
    SyncSchedule schedule([&called] { ++called; }, {1h, 10ms});
    schedule.start();
    QVERIFY(QTest::qWaitFor([&] { return called >= 2; }, patienceMs));
    schedule.stop();
    const int atStop = called;
    QVERIFY(!schedule.isOn());
    // A second schedule of the same period, as a witness: while it syncs three times, a periodic timer
    // of the stopped one still running would have fired too.
    int witnessed = 0;
    SyncSchedule witness([&witnessed] { ++witnessed; }, {1h, 10ms});
    witness.start();
    QVERIFY(QTest::qWaitFor([&] { return witnessed >= 4; }, patienceMs));
    QCOMPARE(called, atStop);
}

QTEST_GUILESS_MAIN(TestSyncSchedule)
#include "tst_sync_schedule.moc"
