#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

// Waits for a burst of events to end before anything is judged: settled() comes once no event has
// been noted for `quiet`, and at the latest `longest` after the burst's first event, so that events
// that never stop (a file rewritten every 100 ms) are still judged, a while apart.
class EventSettling : public QObject {
    Q_OBJECT
public:
    EventSettling(std::chrono::milliseconds quiet, std::chrono::milliseconds longest, QObject *parent = nullptr);

    // An event: settled() comes `quiet` after it, or sooner when the burst's time is up.
    void note();
    // Whether a burst is waiting to settle.
    bool isPending() const { return timer_.isActive(); }

signals:
    void settled();

private:
    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds longest_;
    QTimer timer_;
    QDeadlineTimer burstEnds_;
};
