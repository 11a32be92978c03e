#pragma once

#include "sync/conflict_copy_plan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The conflict copies that a sync tool left beside the errand file, found, planned against the file,
// merged into it and put aside: the steps behind the merge window, without widgets.
//
// Paths are the system's bytes (errand_file_path.h); a copy's name is matched as UTF-8, which is what
// the sync tools write, and names that are not valid UTF-8 are never copies.
class ConflictCopies {
public:
    // One copy and what merging it would do to the file as it was when planned.
    struct Plan {
        QByteArray copyPath;
        QString copyName; // its file name, for people
        ConflictMerge merge;

        // Nothing to add and nothing to choose: the copy holds no errand the file lacks.
        bool addsNothing() const { return merge.added.isEmpty() && merge.conflicts.isEmpty(); }
    };

    // Thrown by plan() when the errand file or the copy exists but cannot be read steadily (another
    // program rewriting it, no permission): what it holds is not known, and taking it for empty would
    // plan every day of the other as added.
    struct UnreadableNow {
        // The copy is above the size any errand file is read to (1 GiB): it will not become readable.
        bool tooLarge = false;
    };

    // nullopt: the program does not know where its file is; then there are never any copies.
    explicit ConflictCopies(std::optional<QByteArray> errandFilePath) : errandFilePath_(std::move(errandFilePath)) {}

    // The paths of the errand file's conflict copies in its folder, in name order (conflictCopyNames):
    // regular files that can be read (a symbolic link is none, whatever it leads to), and not the errand file of an
    // executable regular file beside them (errandFilePathFor), which is that program's own. Never fails; a folder that
    // cannot be listed has none.
    QList<QByteArray> find() const;

    // The day-by-day merge of the copy at `copyPath` into the file as both are now, every conflict on
    // こちらを残す. Read as any errand file is read, in any encoding the program reads, except that a
    // symbolic link there is not followed: it reads as a copy without errands. Throws UnreadableNow.
    Plan plan(const QByteArray &copyPath) const;

    // Merges as `plan` says, with the choices made in it: first every added and chosen day in one save
    // of the errand file, then the copy renamed to mergedCopyName(copy, mergedAt) beside it (with
    // "-2", "-3"… after it where that name is taken, never replacing a file; the copy's name cut short
    // where the whole would pass the file name limit), so that it is kept and never merged again.
    // Returns the merged copy's new path.
    //
    // When the file or the copy no longer plans as `plan` did (another save or a sync came between;
    // the days to be written are checked once more under the save's lock, on the bytes it edits), when
    // either cannot be read steadily now, or when the copy is no regular file now, returns nullopt and
    // changes nothing, so that no choice is applied to a text the user never saw.
    // A refused save throws its AppError and changes nothing; a refused rename throws AppError after
    // the save. A crash leaves the file as it was or merged, and the copy under its name or renamed:
    // never gone, and merging it again adds nothing twice.
    std::optional<QByteArray> apply(const Plan &plan, const QDateTime &mergedAt) const;

private:
    std::optional<QByteArray> errandFilePath_;
};
