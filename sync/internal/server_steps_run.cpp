/*
 * Works through a queue of server steps with at most one request under way. next() takes steps
 * from the front: a Put or Delete leaves its loop, and the reply handler records the step and
 * calls next() again, while Record and Forget are written to the state inside the loop. A step
 * that cannot be completed or recorded ends the run through done_, and nothing behind it in the
 * queue is tried.
 */
#include "sync/internal/server_steps_run.h"

#include "caldav/caldav_client.h"
#include "foundation/app_error.h"
#include "sync/calendar_event.h"
#include "sync/calendar_sync_state.h"

#include <QRandomGenerator>

ServerStepsRun::ServerStepsRun(CalDavClient &client, CalendarSyncState &state, QUrl calendar)
    : client_(client), state_(state), calendar_(std::move(calendar))
{
}

QUrl ServerStepsRun::newEventHref(const QUrl &calendar, const QString &section)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    // QUrl::resolved() replaces what follows the last slash, so without a trailing one the
    // calendar's own segment would be lost: /cal/home would give /cal/<name>.ics instead of
    // /cal/home/<name>.ics.
    QUrl folder = calendar;
    if (!folder.path().endsWith(u'/'))
        folder.setPath(folder.path() + u'/');
    return folder.resolved(QUrl(section + u'-' + QString::number(random, 16) + u".ics"_qs));
}

void ServerStepsRun::start(QList<ServerStep> steps, std::function<bool()> cancelled, std::function<void()> stepDone,
                           Done done)
{
    steps_ = std::move(steps);
    cancelled_ = std::move(cancelled);
    stepDone_ = std::move(stepDone);
    done_ = std::move(done);
    // With no steps, or only Record and Forget ones, done is called before this returns.
    next();
}

void ServerStepsRun::next()
{
    // Recording steps need no request; they run on until the next request or the end.
    while (!steps_.isEmpty()) {
        // Asked while the step is still queued, so a cancelled run has not begun it. Once the
        // queue is empty the question is not asked, and the run ends as Done.
        if (cancelled_()) {
            done_(End::Cancelled, QString());
            return;
        }
        const ServerStep step = steps_.takeFirst();
        switch (step.kind) {
        case ServerStep::Kind::Put:
            put(step);
            return;
        case ServerStep::Kind::Delete:
            remove(step);
            return;
        case ServerStep::Kind::Record:
        case ServerStep::Kind::Forget:
            // On false, record() has already ended the run through failed(); going on would call
            // done_ twice.
            if (!record(step, step.href, step.etag))
                return;
            stepDone_();
            break;
        }
    }
    done_(End::Done, QString());
}

void ServerStepsRun::put(const ServerStep &step)
{
    const bool isNew = step.href.isEmpty();
    const QUrl href = isNew ? newEventHref(calendar_, step.section) : QUrl(step.href);
    const CalDavPrecondition precondition =
        isNew ? CalDavPrecondition::newItem() : CalDavPrecondition::replacing(step.etag.toUtf8());
    // The step is captured by value: next()'s local copy is gone when the reply arrives.
    client_.put(href, step.event, precondition, [this, step, href](const CalDavResult<CalDavStored> &result) {
        if (!result.ok()) {
            using Kind = CalDavFailure::Kind;
            // Either way the event is not as the plan saw it, so the answer is a new plan rather
            // than an error for the user.
            if (result.failure().kind == Kind::PreconditionFailed || result.failure().kind == Kind::NotFound)
                done_(End::Replan, result.failure().sentence);
            else
                failed(result.failure().sentence);
            return;
        }
        // Counted before recording: the server has the event even if the state then refuses the
        // day.
        ++counts_.sent;
        // Without an ETag the next sync reads the event again and finds it agreeing.
        const QByteArray etag = result.value().etag.value_or(QByteArray());
        // The address used is passed on, since a new event's step.href is empty.
        if (!record(step, href.toString(QUrl::FullyEncoded), QString::fromUtf8(etag)))
            return;
        stepDone_();
        next();
    });
}

void ServerStepsRun::remove(const ServerStep &step)
{
    client_.remove(QUrl(step.href), step.etag.toUtf8(), [this, step](const CalDavResult<CalDavDone> &result) {
        using Kind = CalDavFailure::Kind;
        // An event already gone is the result the step wanted, so it is recorded like a deletion
        // but not counted as one.
        const bool goneAlready = !result.ok() && result.failure().kind == Kind::NotFound;
        if (!result.ok() && !goneAlready) {
            if (result.failure().kind == Kind::PreconditionFailed)
                done_(End::Replan, result.failure().sentence);
            else
                failed(result.failure().sentence);
            return;
        }
        if (!goneAlready)
            ++counts_.deleted;
        if (!record(step, step.href, step.etag))
            return;
        stepDone_();
        next();
    });
}

bool ServerStepsRun::record(const ServerStep &step, const QString &href, const QString &etag)
{
    try {
        switch (step.kind) {
        case ServerStep::Kind::Put:
            // A Put carries no eventErrand, so the event's hash comes from reading back the bytes
            // that were sent.
            state_.recordDay(step.section, SyncedDay{href, etag, errandHash(step.fileErrand),
                                                     errandHash(errandOfEvent(step.event).errand), step.own});
            break;
        case ServerStep::Kind::Record:
            state_.recordDay(step.section, SyncedDay{href, etag, errandHash(step.fileErrand),
                                                     errandHash(step.eventErrand), step.own});
            break;
        case ServerStep::Kind::Delete:
            // When false, the day's entry stays as it is; another step of the same day records the
            // outcome.
            if (step.recordsDay)
                state_.recordDayGone(step.section);
            break;
        case ServerStep::Kind::Forget:
            state_.recordDayGone(step.section);
            break;
        }
    } catch (const AppError &error) {
        failed(error.message());
        return false;
    }
    return true;
}

void ServerStepsRun::failed(const QString &sentence)
{
    steps_.clear();
    done_(End::Failed, sentence);
}
