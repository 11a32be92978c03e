#include "sync/calendar_sync.h"

#include "caldav/caldav_client.h"
#include "errand_file/errand_store.h"
#include "foundation/app_error.h"
#include "foundation/clock.h"
#include "sync/calendar_sync_state.h"
#include "sync/internal/calendar_server_read.h"
#include "sync/internal/server_steps_run.h"
#include "sync/internal/sync_work.h"

#include <QMetaObject>
#include <algorithm>

namespace {

// How often one sync reads and plans again after the server refused a write because an event changed
// meanwhile: a calendar that another client keeps changing ends the sync rather than keeping it busy.
constexpr int replansAtMost = 3;
// How many rounds of read, plan and write one sync makes at most. A round that wrote to the server is
// followed by one that reads the calendar in full, for a sync token that stands for the writes too.
constexpr int roundsAtMost = 4;

bool changesTheServer(const QList<ServerStep> &steps)
{
    return std::any_of(steps.cbegin(), steps.cend(), [](const ServerStep &step) {
        return step.kind == ServerStep::Kind::Put || step.kind == ServerStep::Kind::Delete;
    });
}

QMap<QString, QString> errandsByDay(const ErrandStore &store)
{
    QMap<QString, QString> errands;
    for (const DatedErrand &errand : store.allErrands()) {
        if (!errand.isRepeat && !errand.errand.isEmpty())
            errands.insert(errand.day.toString(QStringLiteral("yyyyMMdd")), errand.errand);
    }
    return errands;
}

} // namespace

// One sync from its start to its end: read, plan, save the file, then the server's steps; planned
// again after a 412. It owns its client, so that ending it aborts what is in flight.
class CalendarSync::Run {
public:
    Run(CalendarSync &owner, int number)
        : owner_(owner), number_(number), account_(owner.account_), client_(owner.manager_),
          read_(client_, owner.account_.calendar)
    {
        client_.setCredentials(owner.account_.user, owner.password_);
        choices_ = std::exchange(owner.choices_, {});
        copyTheLoss_ = std::exchange(owner.copyTheLoss_, std::nullopt);
        shownConflicts_ = owner.shownConflicts_;
    }

    void start()
    {
        try {
            state_ =
                std::make_unique<CalendarSyncState>(owner_.stateFolder_, owner_.errands_.path(), account_.calendar);
        } catch (const AppError &error) {
            finish(error.message());
            return;
        }
        read();
    }

    void cancel() { cancelled_ = true; }
    int number() const { return number_; }

    // What the user answered and this run did not carry out, for the next run.
    QMap<QString, ConflictChoice> choices_;
    std::optional<bool> copyTheLoss_;

private:
    void read()
    {
        clean_ = true;
        QMap<QString, SyncedDay> known;
        QString token;
        try {
            known = state_->days();
            token = state_->syncToken();
        } catch (const AppError &error) {
            finish(error.message());
            return;
        }
        errands_ = errandsByDay(owner_.errands_);
        QSet<QString> toResolve;
        for (const SyncConflict &conflict : shownConflicts_) {
            if (choices_.contains(conflict.section)) {
                for (const ConflictingEvent &event : conflict.events)
                    toResolve.insert(event.href);
            }
        }
        read_.start(token, known, errands_, toResolve, [this, known](const CalDavResult<ServerReading> &result) {
            if (cancelled_)
                finish(QString(), true);
            else if (!result.ok())
                finish(result.failure().sentence);
            else
                planAndApply(result.value(), known);
        });
    }

    void planAndApply(const ServerReading &reading, const QMap<QString, SyncedDay> &known)
    {
        token_ = reading.token;
        const ManyDeletions manyDeletions = copyTheLoss_ ? ManyDeletions::Allowed : ManyDeletions::Ask;
        const SyncPlan plan = planSync(errands_, reading.events, known, manyDeletions);
        const VanishedDays vanished =
            !copyTheLoss_ ? VanishedDays::Asked : (*copyTheLoss_ ? VanishedDays::CopyLoss : VanishedDays::PutBack);
        const QDateTime stamp = owner_.clock_.now().toUTC();
        SyncWork work = workOfPlan(plan, reading.fetched, stamp, vanished);
        conflicts_ = unresolvedConflicts(plan, reading, stamp, work);
        question_ = plan.question;
        outcome_.recurringLeftAlone = plan.recurringLeftAlone;
        clean_ = conflicts_.isEmpty() && !question_ && work.daysLeft == 0;

        std::optional<QList<ServerStep>> steps = saveFile(work);
        if (steps)
            apply(*steps);
    }

    // The plan's conflicts that no answer of the user settles; the answered ones go into `work`. An
    // answer counts only for the conflict as the user saw it.
    QList<SyncConflict> unresolvedConflicts(const SyncPlan &plan, const ServerReading &reading, const QDateTime &stamp,
                                            SyncWork &work) const
    {
        QMap<QString, bool> own;
        for (auto event = reading.events.cbegin(); event != reading.events.cend(); ++event)
            own.insert(event.key(), event->own);
        QList<SyncConflict> left;
        for (const SyncConflict &conflict : plan.conflicts) {
            const auto choice = choices_.constFind(conflict.section);
            const bool answered = choice != choices_.cend() && shownConflicts_.contains(conflict);
            if (!answered || !addResolution(work, conflict, *choice, reading.fetched, own, stamp))
                left.append(conflict);
        }
        return left;
    }

    // Saves what the server changed into the file in one save; the server steps that follow, or
    // nullopt when the run ended.
    std::optional<QList<ServerStep>> saveFile(const SyncWork &work)
    {
        if (work.fileWrites.isEmpty())
            return work.steps;
        if (cancelled_) {
            finish(QString(), true);
            return std::nullopt;
        }
        try {
            if (!owner_.errands_.saveManyIfStill(work.fileWrites, work.fileSeen)) {
                // A day changed here meanwhile: the days wait for the next sync, which sees the change.
                clean_ = false;
                return work.steps;
            }
            state_->recordFetched(work.agreedBySave, state_->syncToken());
        } catch (const AppError &error) {
            finish(error.message());
            return std::nullopt;
        }
        for (const QString &errand : work.fileWrites) {
            if (errand.isEmpty())
                ++outcome_.deleted;
            else
                ++outcome_.received;
        }
        emit owner_.errandsWritten();
        return work.steps + work.afterSave;
    }

    void apply(const QList<ServerStep> &steps)
    {
        // Some servers (Xandikos) leave out of the changes since a token an event made and deleted
        // after it: once the sync writes, the stored token no longer covers what the state knows, so it
        // is dropped before the first write (a kill included) and the next read lists everything.
        if (changesTheServer(steps) && !state_->syncToken().isEmpty()) {
            try {
                state_->recordSyncToken(QString());
            } catch (const AppError &error) {
                finish(error.message());
                return;
            }
        }
        stepsRun_ = std::make_unique<ServerStepsRun>(client_, *state_, account_.calendar);
        total_ = done_ + int(steps.size());
        if (!steps.isEmpty())
            emit owner_.progress(done_, total_);
        stepsRun_->start(
            steps, [this] { return cancelled_; },
            [this] {
                ++done_;
                emit owner_.progress(done_, total_);
            },
            [this](ServerStepsRun::End end, const QString &failure) { stepsEnded(end, failure); });
    }

    void stepsEnded(ServerStepsRun::End end, const QString &failure)
    {
        outcome_.sent += stepsRun_->counts().sent;
        outcome_.deleted += stepsRun_->counts().deleted;
        switch (end) {
        case ServerStepsRun::End::Done:
            if (stepsRun_->counts().sent + stepsRun_->counts().deleted > 0) {
                if (++rounds_ < roundsAtMost) {
                    read();
                    return;
                }
                clean_ = false; // the token was read before the writes
            }
            break;
        case ServerStepsRun::End::Replan:
            if (++replans_ > replansAtMost)
                finish(failure);
            else
                read();
            return;
        case ServerStepsRun::End::Failed:
            finish(failure);
            return;
        case ServerStepsRun::End::Cancelled:
            finish(QString(), true);
            return;
        }
        // The token stands for every change read: recorded only when all of them are recorded, so
        // that a day left for later is read again next time.
        if (clean_ && !token_.isEmpty()) {
            try {
                state_->recordSyncToken(token_);
            } catch (const AppError &error) {
                finish(error.message());
                return;
            }
        }
        choices_.clear();
        copyTheLoss_.reset();
        outcome_.succeeded = true;
        outcome_.conflicts = int(conflicts_.size());
        owner_.shownConflicts_ = conflicts_;
        if (!conflicts_.isEmpty())
            emit owner_.conflictsFound(conflicts_);
        if (question_)
            emit owner_.vanishedDaysFound(*question_);
        finish(QString());
    }

    // Ends the run; the owner forgets it from the event loop, outside the client's callbacks.
    void finish(const QString &failure, bool cancelled = false)
    {
        outcome_.cancelled = cancelled;
        outcome_.failure = failure;
        outcome_.finishedAt = owner_.clock_.now();
        CalendarSync *owner = &owner_;
        const int number = number_;
        const CalendarSyncOutcome outcome = outcome_;
        QMetaObject::invokeMethod(
            owner, [owner, number, outcome] { owner->runEnded(number, outcome); }, Qt::QueuedConnection);
    }

    CalendarSync &owner_;
    int number_;
    CalendarSyncAccount account_;
    CalDavClient client_;
    CalendarServerRead read_;
    std::unique_ptr<CalendarSyncState> state_;
    std::unique_ptr<ServerStepsRun> stepsRun_;
    QList<SyncConflict> shownConflicts_;
    QMap<QString, QString> errands_;
    QString token_;
    QList<SyncConflict> conflicts_;
    std::optional<VanishedDaysQuestion> question_;
    CalendarSyncOutcome outcome_;
    bool cancelled_ = false;
    bool clean_ = true; // nothing read is left for a later sync
    int replans_ = 0;
    int rounds_ = 0;
    int done_ = 0;
    int total_ = 0;
};

CalendarSync::CalendarSync(ErrandStore &errands, QString stateFolder, const Clock &clock,
                           QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), errands_(errands), stateFolder_(std::move(stateFolder)), clock_(clock), manager_(manager)
{
}

CalendarSync::~CalendarSync() = default;

void CalendarSync::setAccount(const CalendarSyncAccount &account, const QString &password)
{
    if (account.calendar != account_.calendar) {
        shownConflicts_.clear();
        choices_.clear();
        copyTheLoss_.reset();
    }
    account_ = account;
    password_ = password;
}

const CalendarSyncAccount &CalendarSync::account() const
{
    return account_;
}

void CalendarSync::stop()
{
    anotherAsked_ = false;
    choices_.clear();
    copyTheLoss_.reset();
    shownConflicts_.clear();
    const CalendarSyncAccount stopped = std::exchange(account_, {});
    password_.clear();
    if (!stopped.isSet())
        return;
    if (isRunning()) {
        // The run ends after the operation in flight, from the event loop (stop() may be called from a
        // slot of the run's own signals); its state is forgotten then, when it is closed.
        run_->cancel();
        toForget_ = stopped.calendar;
        return;
    }
    CalendarSyncState::forget(stateFolder_, errands_.path(), stopped.calendar);
}

void CalendarSync::syncNow()
{
    if (isRunning()) {
        anotherAsked_ = true;
        return;
    }
    startRun();
}

bool CalendarSync::isRunning() const
{
    return run_ != nullptr;
}

void CalendarSync::cancel()
{
    anotherAsked_ = false;
    if (run_)
        run_->cancel();
}

void CalendarSync::resolve(const QMap<QString, ConflictChoice> &choices)
{
    choices_.insert(choices);
    syncNow();
}

void CalendarSync::answerVanishedDays(bool copyTheLoss)
{
    copyTheLoss_ = copyTheLoss;
    syncNow();
}

void CalendarSync::startRun()
{
    if (!account_.isSet()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                CalendarSyncOutcome outcome;
                outcome.failure = tr("同期する予定表が選ばれていません。");
                outcome.finishedAt = clock_.now();
                emit finished(outcome);
            },
            Qt::QueuedConnection);
        return;
    }
    run_ = std::make_unique<Run>(*this, ++runsStarted_);
    run_->start();
}

void CalendarSync::runEnded(int number, const CalendarSyncOutcome &outcome)
{
    if (!run_ || run_->number() != number)
        return;
    // Answers the run did not carry out wait for the next; newer answers given meanwhile win.
    QMap<QString, ConflictChoice> untaken = std::move(run_->choices_);
    untaken.insert(choices_);
    choices_ = untaken;
    if (!copyTheLoss_)
        copyTheLoss_ = run_->copyTheLoss_;
    run_.reset();
    CalendarSyncOutcome told = outcome;
    if (const std::optional<QUrl> calendar = std::exchange(toForget_, std::nullopt)) {
        try {
            CalendarSyncState::forget(stateFolder_, errands_.path(), *calendar);
        } catch (const AppError &error) {
            told.failure = error.message();
        }
    }
    emit finished(told);
    if (std::exchange(anotherAsked_, false))
        syncNow();
}
