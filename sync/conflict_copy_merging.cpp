#include "sync/conflict_copy_merging.h"

#include "foundation/clock.h"
#include "sync/conflict_copy_window.h"
#include "sync/errand_file_watcher.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"

#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

// Everything a piece of work found out, for the owner's thread to show. Errors travel as they were
// thrown, to be shown by the default error display there.
struct ConflictCopyMerging::Outcome {
    // The copy the user must look at, as planned.
    std::optional<ConflictCopies::Plan> toChoose;
    // Copies above the size any errand file is read to.
    QList<QByteArray> tooLarge;
    // A copy or the file could not be read steadily: look again in a while.
    bool unsteady = false;
    // Copies that added nothing but could not be put aside, with why.
    QList<std::pair<QByteArray, std::exception_ptr>> notPutAside;

    // After 統合する: whether it was tried at all, the merged copy's new path (nullopt: the file or
    // the copy changed meanwhile), or the error that refused it.
    bool mergeTried = false;
    std::optional<QByteArray> mergedCopy;
    std::exception_ptr mergeError;
};

ConflictCopyMerging::ConflictCopyMerging(std::optional<QByteArray> errandFilePath, QWidget &owner, MessageBoxes &boxes,
                                         const Clock &clock)
    : copies_(errandFilePath), owner_(owner), boxes_(boxes), clock_(clock), retry_(new QTimer(this))
{
    retry_->setObjectName(QStringLiteral("unsteadyCopyRetry"));
    retry_->setSingleShot(true);
    retry_->setInterval(2000);
    connect(retry_, &QTimer::timeout, this, &ConflictCopyMerging::check);
    connect(&work_, &QFutureWatcherBase::finished, this, &ConflictCopyMerging::finishWork);
}

ConflictCopyMerging::~ConflictCopyMerging()
{
    // A merge under way is let finish: stopping between the save and the rename would merge the copy
    // again at the next start (harmlessly, but it would come back).
    work_.disconnect(this);
    work_.waitForFinished();
    closeWindow();
}

void ConflictCopyMerging::watchFolder(ErrandFileWatcher &watcher)
{
    connect(&watcher, &ErrandFileWatcher::folderChanged, this, &ConflictCopyMerging::check);
}

void ConflictCopyMerging::check()
{
    if (busy()) {
        checkAgain_ = true;
        return;
    }
    if (window_)
        return;
    start([copies = copies_, postponed = postponed_, now = clock_.now()] {
        return lookAtCopies(copies, postponed, now);
    });
}

void ConflictCopyMerging::mergeChosen()
{
    window_->setMerging(true);
    start([copies = copies_, plan = window_->plan(), now = clock_.now()] {
        Outcome outcome;
        outcome.mergeTried = true;
        try {
            outcome.mergedCopy = copies.apply(plan, now);
        } catch (...) {
            outcome.mergeError = std::current_exception();
        }
        return outcome;
    });
}

void ConflictCopyMerging::start(std::function<Outcome()> work)
{
    checkAgain_ = false;
    working_ = true;
    work_.setFuture(QtConcurrent::run([work = std::move(work)] { return std::make_shared<Outcome>(work()); }));
}

void ConflictCopyMerging::waitUntilSettled()
{
    while (working_)
        finishWork();
}

void ConflictCopyMerging::finishWork()
{
    // Handled once, whether its signal or waitUntilSettled() comes first.
    if (!working_)
        return;
    work_.waitForFinished();
    working_ = false;
    const std::shared_ptr<Outcome> outcome = work_.result();
    handle(*outcome);
    if (!busy() && !window_ && checkAgain_)
        check();
    if (!busy())
        emit settled();
}

void ConflictCopyMerging::handle(const Outcome &outcome)
{
    for (const QByteArray &copy : outcome.tooLarge) {
        // Left as it is, never renamed as merged: its errands were never read.
        postponed_.insert(copy);
        boxes_.showMessageBox(MessageBoxKind::Plain,
                              QStringLiteral("%1 は 1 GiB を超えているため、用事のファイルにまとめられません。"
                                             "コピーはそのまま残します")
                                  .arg(QFile::decodeName(copy)));
    }
    for (const auto &[copy, error] : outcome.notPutAside) {
        // It waits for the next start rather than failing again at every change of the folder.
        postponed_.insert(copy);
        runGuarded(boxes_, [error] { std::rethrow_exception(error); });
    }
    if (outcome.unsteady)
        retry_->start();

    if (outcome.mergeTried) {
        if (!window_)
            return;
        window_->setMerging(false);
        // A refused save leaves the window open with the choices made: the user may try again or choose あとで.
        if (outcome.mergeError) {
            runGuarded(boxes_, [&] { std::rethrow_exception(outcome.mergeError); });
            return;
        }
        if (!outcome.mergedCopy)
            boxes_.showMessageBox(MessageBoxKind::Plain,
                                  QStringLiteral("用事のファイルかコピーが、この画面を開いたあとで変わりました。"
                                                 "いまの内容で、もう一度選んでください"));
        else
            emit merged();
        closeWindow();
        check();
        return;
    }

    if (outcome.toChoose) {
        window_ = new ConflictCopyWindow(*outcome.toChoose, &owner_);
        connect(window_, &ConflictCopyWindow::mergeRequested, this, &ConflictCopyMerging::mergeChosen);
        connect(window_, &ConflictCopyWindow::postponed, this, &ConflictCopyMerging::postpone);
        window_->show();
    }
}

void ConflictCopyMerging::postpone()
{
    // あとで is for all of them: the copies after this one wait for the next start too.
    postponed_.insert(window_->plan().copyPath);
    for (const QByteArray &copy : copies_.find())
        postponed_.insert(copy);
    closeWindow();
    check();
}

void ConflictCopyMerging::closeWindow()
{
    if (!window_)
        return;
    ConflictCopyWindow *window = window_;
    window_ = nullptr;
    window->disconnect(this);
    window->hide();
    window->deleteLater();
}

// Reads and plans the copies in the folder that are not `postponed`, in name order, up to the first
// one with something to choose; copies that add nothing are put aside on the way.
ConflictCopyMerging::Outcome ConflictCopyMerging::lookAtCopies(const ConflictCopies &copies,
                                                               const QSet<QByteArray> &postponed, const QDateTime &now)
{
    ConflictCopyMerging::Outcome outcome;
    for (const QByteArray &copy : copies.find()) {
        if (postponed.contains(copy))
            continue;
        std::optional<ConflictCopies::Plan> planned;
        try {
            planned = copies.plan(copy);
        } catch (const ConflictCopies::UnreadableNow &unreadable) {
            if (unreadable.tooLarge)
                outcome.tooLarge << copy;
            else
                outcome.unsteady = true; // another program is rewriting the file or the copy
            continue;
        }
        if (!planned->addsNothing()) {
            outcome.toChoose = std::move(planned);
            return outcome;
        }
        try {
            copies.apply(*planned, now);
        } catch (...) {
            outcome.notPutAside.append({copy, std::current_exception()});
        }
    }
    return outcome;
}
