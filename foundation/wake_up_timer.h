#pragma once

#include <QDateTime>
#include <QObject>

class QSocketNotifier;

// Wakes the program at a moment of the wall clock, also when the machine slept through it: the
// kernel's real-time clock keeps counting while the machine sleeps, so a moment passed in sleep fires
// on waking. Setting the clock (by hand or by time synchronisation) ends the wait with clockChanged(),
// so that whoever armed it computes the moment anew; so does a change of the system's time zone (its
// file /etc/localtime is watched), which moves what a local time of day means. No polling: the
// process sleeps until the kernel wakes it.
class WakeUpTimer : public QObject {
    Q_OBJECT
public:
    explicit WakeUpTimer(QObject *parent = nullptr);
    ~WakeUpTimer() override;

    // Fires once at `moment` (at once when it has passed); replaces an earlier arming.
    virtual void armAt(const QDateTime &moment);
    void disarm();
    // The moment armed, or an invalid one.
    QDateTime armedFor() const { return armedFor_; }

signals:
    void fired();
    void clockChanged();

private:
    void onTimerReadable();

    int timerFd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QDateTime armedFor_;
};
