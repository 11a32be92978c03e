#include "sync/sync_schedule.h"

SyncSchedule::SyncSchedule(std::function<void()> syncNow, QObject *parent)
    : SyncSchedule(std::move(syncNow), Intervals{}, parent)
{
}

SyncSchedule::SyncSchedule(std::function<void()> syncNow, Intervals intervals, QObject *parent)
    : QObject(parent), syncNow_(std::move(syncNow))
{
    afterSave_.setSingleShot(true);
    afterSave_.setInterval(intervals.afterSave);
    periodic_.setInterval(intervals.periodic);
    connect(&afterSave_, &QTimer::timeout, this, &SyncSchedule::sync);
    connect(&periodic_, &QTimer::timeout, this, &SyncSchedule::sync);
}

void SyncSchedule::start()
{
    on_ = true;
    sync();
}

void SyncSchedule::stop()
{
    on_ = false;
    afterSave_.stop();
    periodic_.stop();
}

void SyncSchedule::errandsSaved()
{
    // Each save starts the wait again, so that the burst's last save is in the one sync.
    if (on_)
        afterSave_.start();
}

void SyncSchedule::syncOnDemand()
{
    if (on_)
        sync();
}

void SyncSchedule::sync()
{
    if (!on_)
        return;
    afterSave_.stop();
    // The next periodic sync is counted from this one: a sync just done has looked at the server.
    periodic_.start();
    syncNow_();
}
