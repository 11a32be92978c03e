#pragma once

#include "sync/conflict_copies.h"
#include "sync/conflict_copy_window.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ErrandFileWatcher;
class MessageBoxes;
class QTimer;
class QWidget;

// Brings a synced folder's conflict copies of the errand file back into it: at start-up (check())
// and whenever the folder changes while the program runs (watchFolder()), each copy in turn.
//
// A copy with days that differ, or days only it holds, opens the merge window over `owner` for the
// user to choose and press 統合する (or あとで: that copy and every other one there then wait for the
// next start). A copy above 1 GiB is never read: it is left as it is, with a sentence saying so. A copy that adds
// nothing (every day of it already in the file) is put aside as merged at once, without a window: there is nothing to
// choose and nothing in the file changes. One window at a time.
//
// Reading and planning the copies, and merging them, run on a thread of their own, one piece of work at a
// time: a copy of a gigabyte or of a hundred years of days never holds up the window. The results, the
// boxes and the window come on the owner's thread.
class ConflictCopyMerging : public QObject {
    Q_OBJECT
public:
    ConflictCopyMerging(std::optional<QByteArray> errandFilePath, QWidget &owner, MessageBoxes &boxes,
                        const Clock &clock);
    ~ConflictCopyMerging() override;

    // Looks at the folder again each time `watcher` reports that it changed (a sync tool's copy
    // appearing), once the change has settled.
    void watchFolder(ErrandFileWatcher &watcher);

    // Merges the copies the folder holds now, or opens the window for the first that needs the user;
    // the next comes when that window closes. Errors are shown through `boxes`; nothing escapes.
    void check();

    // The merge window while it is open, else null.
    ConflictCopyWindow *window() const { return window_; }

    // Copies are being read, planned or merged.
    bool busy() const { return working_; }

    // Waits for the work under way and handles what came of it (boxes, the window), until nothing is
    // under way.
    void waitUntilSettled();

signals:
    // The errand file has changed by a merge.
    void merged();
    // A look at the copies or a merge has ended and nothing else is under way.
    void settled();

private:
    // What came of one piece of work, handed to the owner's thread.
    struct Outcome;

    void mergeChosen();
    void postpone();
    void closeWindow();
    void start(std::function<Outcome()> work);
    void finishWork();
    void handle(const Outcome &outcome);
    static Outcome lookAtCopies(const ConflictCopies &copies, const QSet<QByteArray> &postponed, const QDateTime &now);

    ConflictCopies copies_;
    QWidget &owner_;
    MessageBoxes &boxes_;
    const Clock &clock_;
    QPointer<ConflictCopyWindow> window_;
    // Looks again a while after a copy or the file could not be read steadily.
    QTimer *retry_;
    // Copies left for the next start (あとで, or a merge the system refused) by their paths.
    QSet<QByteArray> postponed_;
    QFutureWatcher<std::shared_ptr<Outcome>> work_;
    bool working_ = false;
    // The folder changed while work was under way: look again once it has ended.
    bool checkAgain_ = false;
};
