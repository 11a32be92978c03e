#pragma once

#include "sync/internal/sync_work.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class CalDavClient;
class CalendarSyncState;

// The apply phase's requests: carries out server steps one at a time, each recorded in the state as
// soon as the server confirmed it, so that a sync ended at any moment has recorded exactly what was
// done (and a step done but not recorded is found again by the next sync's plan).
class ServerStepsRun {
public:
    enum class End {
        Done,
        Replan,    // an event changed since it was read (412, or gone): read and plan again
        Failed,    // `failure` says why
        Cancelled, // asked to stop between two steps
    };
    struct Counts {
        int sent = 0;    // events put
        int deleted = 0; // events deleted
    };
    using Done = std::function<void(End end, const QString &failure)>;

    // `client` and `state` must outlive the run; destroying the client first ends it without `done`.
    ServerStepsRun(CalDavClient &client, CalendarSyncState &state, QUrl calendar);

    // Carries out `steps` in order. `cancelled` is asked before each step, `stepDone` told after each;
    // `done` is called once (from the event loop when a request was made).
    void start(QList<ServerStep> steps, std::function<bool()> cancelled, std::function<void()> stepDone, Done done);
    const Counts &counts() const { return counts_; }

    // A fresh name for a new event of the day: "<YYYYMMDD>-<random>.ics" in the calendar.
    static QUrl newEventHref(const QUrl &calendar, const QString &section);

private:
    void next();
    void put(const ServerStep &step);
    void remove(const ServerStep &step);
    // Records what the state must know after `step`; false (the run ended Failed) when it refused.
    bool record(const ServerStep &step, const QString &href, const QString &etag);
    void failed(const QString &sentence);

    CalDavClient &client_;
    CalendarSyncState &state_;
    QUrl calendar_;
    QList<ServerStep> steps_;
    std::function<bool()> cancelled_;
    std::function<void()> stepDone_;
    Done done_;
    Counts counts_;
};
