#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

// When the program syncs with the calendar server while sync is on: once as it starts, a little after
// each save (a burst of saves, as when a day is typed and the next one opened, makes one sync), every few
// minutes for what changed on the server, and when the user asks. Each of them calls `syncNow`; the
// sync itself follows a call that comes while it runs with one more run, so nothing is lost by calling.
class SyncSchedule : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds afterSave{2'000};
        std::chrono::milliseconds periodic{std::chrono::minutes(5)};
    };

    explicit SyncSchedule(std::function<void()> syncNow, QObject *parent = nullptr);
    // With other intervals, for the tests.
    SyncSchedule(std::function<void()> syncNow, Intervals intervals, QObject *parent = nullptr);

    // Sync is on (at start-up, or after 同期を始める): syncs at once, then every `periodic`.
    void start();
    // Sync is off: nothing is called any more, also for a save waiting.
    void stop();
    bool isOn() const { return on_; }

    // The errand file was saved: syncs `afterSave` after the last of a burst of saves.
    void errandsSaved();
    // The user asked: syncs at once.
    void syncOnDemand();

    // Whether a sync after a save is waiting.
    bool syncAfterSaveWaiting() const { return afterSave_.isActive(); }

private:
    void sync();

    std::function<void()> syncNow_;
    QTimer afterSave_;
    QTimer periodic_;
    bool on_ = false;
};
