#include "sync/conflict_copy_merging.h"

#include "foundation/clock.h"
#include "sync/conflict_copy_window.h"
#include "sync/errand_file_watcher.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"

#include <QFile>
#include <QTimer>

ConflictCopyMerging::ConflictCopyMerging(std::optional<QByteArray> errandFilePath, QWidget &owner, MessageBoxes &boxes,
                                         const Clock &clock)
    : copies_(errandFilePath), owner_(owner), boxes_(boxes), clock_(clock), retry_(new QTimer(this))
{
    retry_->setObjectName(QStringLiteral("unsteadyCopyRetry"));
    retry_->setSingleShot(true);
    retry_->setInterval(2000);
    connect(retry_, &QTimer::timeout, this, &ConflictCopyMerging::check);
}

ConflictCopyMerging::~ConflictCopyMerging()
{
    closeWindow();
}

void ConflictCopyMerging::watchFolder(ErrandFileWatcher &watcher)
{
    connect(&watcher, &ErrandFileWatcher::folderChanged, this, &ConflictCopyMerging::check);
}

void ConflictCopyMerging::check()
{
    if (window_)
        return;
    for (const QByteArray &copy : copies_.find()) {
        if (postponed_.contains(copy))
            continue;
        std::optional<ConflictCopies::Plan> planned;
        try {
            planned = copies_.plan(copy);
        } catch (const ConflictCopies::UnreadableNow &unreadable) {
            if (unreadable.tooLarge) {
                // Left as it is, never renamed as merged: its errands were never read.
                postponed_.insert(copy);
                boxes_.showMessageBox(MessageBoxKind::Plain,
                                      QStringLiteral("%1 は 1 GiB を超えているため、用事のファイルにまとめられません。"
                                                     "コピーはそのまま残します")
                                          .arg(QFile::decodeName(copy)));
                continue;
            }
            // Another program is rewriting the file or the copy: looked at again in a while.
            retry_->start();
            continue;
        }
        ConflictCopies::Plan &plan = *planned;
        if (!plan.addsNothing()) {
            window_ = new ConflictCopyWindow(std::move(plan), &owner_);
            connect(window_, &ConflictCopyWindow::mergeRequested, this, &ConflictCopyMerging::mergeChosen);
            connect(window_, &ConflictCopyWindow::postponed, this, &ConflictCopyMerging::postpone);
            window_->show();
            return;
        }
        // Should putting it aside fail, it waits for the next start rather than failing again at every
        // change of the folder; the other copies still come.
        if (!runGuarded(boxes_, [&] { copies_.apply(plan, clock_.now()); }))
            postponed_.insert(copy);
    }
}

void ConflictCopyMerging::mergeChosen()
{
    std::optional<QByteArray> mergedCopy;
    // A refused save leaves the window open with the choices made: the user may try again or choose あとで.
    if (!runGuarded(boxes_, [&] { mergedCopy = copies_.apply(window_->plan(), clock_.now()); }))
        return;
    if (!mergedCopy)
        boxes_.showMessageBox(MessageBoxKind::Plain,
                              QStringLiteral("用事のファイルかコピーが、この画面を開いたあとで変わりました。"
                                             "いまの内容で、もう一度選んでください"));
    else
        emit merged();
    closeWindow();
    check();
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
