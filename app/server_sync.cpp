/*
 * Joins the sync engine to its schedule, the stored account and password, and the windows that
 * report on it. An account and password come from start-up or from the dialog, and both ways end
 * in begin(), which arms the engine and then the schedule. The engine's signals come back here and
 * become the progress dialog, the questions and the problem text. The user's answers to those
 * questions go back to the engine.
 */
#include "app/server_sync.h"

#include "foundation/clock.h"
#include "sync/calendar_server_account.h"
#include "sync/calendar_sync_dialog.h"
#include "sync/calendar_sync_settings.h"
#include "sync/conflict_copy_window.h"
#include "sync/password_keeper.h"
#include "sync/server_conflict_window.h"
#include "sync/server_password_dialog.h"
#include "sync/sync_schedule.h"
#include "ui_common/message_box.h"

#include <QNetworkAccessManager>
#include <QProgressDialog>
#include <QTimer>

namespace {

CalendarSyncAccount engineAccount(const CalendarServerAccount &account)
{
    return {account.serverAddress, account.user, account.calendar, account.calendarName};
}

// A first sync of a few days ends before a progress dialog would be read.
constexpr int daysWorthAProgressDialog = 50;

} // namespace

// The engine is given the raw network manager, so network_ has to be built before engine_; the
// member order in the class ensures it.
ServerSync::ServerSync(ErrandStore &errands, UserSettings &settings, const Clock &clock, MessageBoxes &boxes,
                       QString stateFolder, QWidget *window, QObject *parent)
    : QObject(parent), errands_(errands), boxes_(boxes), window_(window),
      network_(std::make_unique<QNetworkAccessManager>()), settings_(std::make_unique<CalendarSyncSettings>(settings)),
      passwords_(std::make_unique<PasswordKeeper>()),
      engine_(std::make_unique<CalendarSync>(errands, std::move(stateFolder), clock, network_.get()))
{
    schedule_ = new SyncSchedule([this] { engine_->syncNow(); }, this);
    connect(engine_.get(), &CalendarSync::finished, this, &ServerSync::finished);
    connect(engine_.get(), &CalendarSync::errandsWritten, this, &ServerSync::errandsWritten);
    connect(engine_.get(), &CalendarSync::progress, this, &ServerSync::showProgress);
    connect(engine_.get(), &CalendarSync::conflictsFound, this, &ServerSync::askAboutConflicts);
    // Asked once the sync that found it has ended its step, not from within it.
    connect(engine_.get(), &CalendarSync::vanishedDaysFound, this, [this](const VanishedDaysQuestion &question) {
        // The question is copied, because the signal's reference may be gone when the timer fires.
        // With `this` as context, the call is dropped if this object is destroyed first.
        QTimer::singleShot(0, this, [this, question] { askAboutVanishedDays(question); });
    });
}

ServerSync::~ServerSync()
{
    // The windows and the engine go before the parts they use and the manager their requests go through.
    delete dialog_;
    // Both are QPointers: a window destroyed earlier reads as null, and deleting null does
    // nothing.
    delete progress_;
    engine_.reset();
}

CalendarSyncDialog *ServerSync::dialog() const
{
    return dialog_.data();
}

bool ServerSync::isOn() const
{
    return schedule_->isOn();
}

void ServerSync::startIfOn()
{
    const std::optional<CalendarServerAccount> account = settings_->load();
    if (!account)
        return;
    // The callbacks hold their own copy of the account, since the local one ends with this
    // function and an answer may come later.
    passwords_->find(account->user, account->calendar, [this, account = *account](std::optional<QString> password) {
        if (password) {
            begin(engineAccount(account), *password);
            return;
        }
        // Asked once a run, when the run's first sync needs it.
        askServerPassword(account.user, account.serverAddress, window_, [this, account](std::optional<QString> typed) {
            if (!typed) {
                setProblem(QStringLiteral("パスワードが入力されなかったため、この起動のあいだは同期しません"));
                return;
            }
            // The result of keeping the password is ignored: this run syncs with the typed one
            // either way.
            passwords_->keep(account.user, account.calendar, *typed, [](PasswordKeeper::Kept) {});
            begin(engineAccount(account), *typed);
        });
    });
}

void ServerSync::openDialog()
{
    // Built at the first opening and then reused; if the dialog has been destroyed, the QPointer
    // is null and a new one is made.
    if (!dialog_) {
        CalendarSyncHooks hooks;
        hooks.start = [this](const CalendarServerAccount &account, const QString &password) {
            begin(engineAccount(account), password);
        };
        hooks.stop = [this] { end(); };
        dialog_ = new CalendarSyncDialog(*settings_, *passwords_, boxes_, std::move(hooks), network_.get(), window_);
    }
    // A problem may be older than the dialog, so it is shown again here, with a null time because
    // only the text was kept.
    if (!problem_.isEmpty())
        dialog_->showOutcome(false, problem_, QDateTime());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ServerSync::syncNow()
{
    if (isOn())
        schedule_->syncOnDemand();
}

void ServerSync::errandsSaved()
{
    if (isOn())
        schedule_->errandsSaved();
}

void ServerSync::begin(const CalendarSyncAccount &account, const QString &password)
{
    // The account goes in before the schedule starts, because the schedule's callback calls
    // syncNow() on the engine. Clearing the problem also removes the note left by a declined
    // password.
    engine_->setAccount(account, password);
    setProblem(QString());
    schedule_->start();
}

void ServerSync::end()
{
    // The schedule stops first, so that it cannot ask the engine for another sync after the engine
    // has stopped.
    schedule_->stop();
    engine_->stop();
    setProblem(QString());
}

void ServerSync::finished(const CalendarSyncOutcome &outcome)
{
    // Cancelling comes from the dialog's own signal, so the dialog may still be on the call stack:
    // it is deleted later. The pointer is cleared now, so the next sync makes a new dialog instead
    // of using the dying one.
    if (progress_) {
        progress_->deleteLater();
        progress_.clear();
    }
    // A cancelled sync says nothing about the server, so the earlier problem text stays.
    if (!outcome.cancelled)
        setProblem(outcome.succeeded ? QString() : outcome.failure);
    if (dialog_)
        dialog_->showOutcome(outcome.succeeded, outcome.failure, outcome.finishedAt);
}

void ServerSync::showProgress(int done, int total)
{
    // With 365 days the dialog is made at the first report below 365; with 49 it is never made. A
    // report of done == total makes none either, as nothing is left to wait for.
    if (!progress_ && total >= daysWorthAProgressDialog && done < total) {
        progress_ = new QProgressDialog(QStringLiteral("カレンダーサーバーに用事を送っています"),
                                        QStringLiteral("キャンセル"), 0, total, window_);
        progress_->setObjectName(QStringLiteral("serverSyncProgress"));
        progress_->setWindowTitle(QStringLiteral("カレンダーサーバーと同期"));
        progress_->setMinimumDuration(500);
        connect(progress_, &QProgressDialog::canceled, engine_.get(), &CalendarSync::cancel);
    }
    if (progress_) {
        // The maximum goes first: QProgressDialog resets and hides itself when the value reaches
        // it. If 60 grew to 80 and the old maximum stayed, the dialog would vanish at 60.
        progress_->setMaximum(total);
        progress_->setValue(done);
        progress_->setLabelText(
            QStringLiteral("カレンダーサーバーに用事を送っています（%1 / %2）").arg(done).arg(total));
    }
}

void ServerSync::askAboutConflicts(const QList<SyncConflict> &conflicts)
{
    // One window at a time: the next sync asks again about what is still undecided.
    if (conflictsOpen_ || conflicts.isEmpty())
        return;
    QList<ServerConflictDay> days;
    for (const SyncConflict &conflict : conflicts) {
        // One entry for each conflict, however many server events it has: two events on a day give
        // one entry with two server errands.
        ServerConflictDay day{conflict.section, conflict.errand, {}};
        for (const ConflictingEvent &event : conflict.events)
            day.server.append(event.errand);
        days.append(day);
    }
    conflictsOpen_ = true;
    ConflictCopyWindow *window = openServerConflictWindow(
        days, window_, [this](const QMap<QString, ConflictChoice> &choices) { engine_->resolve(choices); });
    // The flag falls when the window is destroyed, whether or not any choice was made, so that a
    // later sync can ask again.
    connect(window, &QObject::destroyed, this, [this] { conflictsOpen_ = false; });
}

void ServerSync::askAboutVanishedDays(const VanishedDaysQuestion &question)
{
    const QString text =
        question.side == VanishedDaysQuestion::Side::Server
            ? QStringLiteral("カレンダーサーバーのカレンダーから、同期していた %1 日分の予定がなくなっています。"
                             "このパソコンの用事も消しますか？")
                  .arg(question.days)
            : QStringLiteral("用事のファイルから、同期していた %1 日分の用事がなくなっています。"
                             "カレンダーサーバーの予定も消しますか？")
                  .arg(question.days);
    QuestionButtons buttons;
    buttons.yes = QStringLiteral("消す");
    buttons.no = QStringLiteral("消さずに戻す");
    buttons.cancel = QStringLiteral("あとで");
    // Later is the default, since either other answer makes the engine act on one of the two
    // sides.
    buttons.cancelIsDefault = true;
    const MessageBoxAnswer answer = boxes_.askQuestion(text, buttons);
    if (answer == MessageBoxAnswer::Cancel)
        return;
    // On Cancel the engine gets no answer at all; "no" is an answer of its own and is passed on as
    // false.
    engine_->answerVanishedDays(answer == MessageBoxAnswer::Yes);
}

void ServerSync::setProblem(const QString &problem)
{
    // The same text again emits nothing, so repeated failures do not refresh the listeners each
    // time. The text is stored before the signal, so a slot that calls problem() reads the new
    // one.
    if (problem_ == problem)
        return;
    problem_ = problem;
    emit problemChanged();
}
