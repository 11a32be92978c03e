#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>

class WakeUpTimer;

// The local date and time as the program sees them, and the one voice that says a new day began:
// whatever shows today (today's frame, the reminder, the tray's tooltip) follows dayBegan() and never
// decides for itself. The program's clock is a SystemClock; tests hand in one that says what day it is
// and turn it to the next day themselves.
class Clock : public QObject {
    Q_OBJECT
public:
    ~Clock() override = default;

    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }

signals:
    // The date changed: at midnight, on waking after one, after the clock or the time zone was set.
    void dayBegan();
};

// The system's clock, watching for the next day with the kernel's real-time clock, which keeps
// counting while the machine sleeps; setting the clock or the time zone is looked at at once.
class SystemClock : public Clock {
    Q_OBJECT
public:
    SystemClock();

private:
    void lookAtTheDate();

    WakeUpTimer *midnight_;
    QDate lastSeen_;
};
