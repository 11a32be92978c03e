#pragma once

#include "errand_file/file_reader.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <span>

class QLockFile;

// One save of a file by another copy of itself: the new content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the file, so that a crash or a power cut at any moment
// leaves either the old file or the new one. A lock file beside it is held from the read of the old
// content to the rename, so that two running copies of the program saving at once lose neither save.
// A symbolic link stays a link; the file it points to is replaced, keeping its permissions.
//
// Every refusal of the system throws AppError("<path> に書き込めません") and leaves the file as it was.
class AtomicFileSave {
public:
    // Takes the lock (a lock left by a process that has ended is taken over). `path` names the file in
    // the error message.
    explicit AtomicFileSave(const QString &path);
    ~AtomicFileSave();
    AtomicFileSave(const AtomicFileSave &) = delete;
    AtomicFileSave &operator=(const AtomicFileSave &) = delete;

    // The file's bytes; nullopt when it does not exist yet. Throws when it exists but cannot be read:
    // an unreadable file is never taken for an empty one and overwritten.
    // The observer sees the bytes as they are read (FileReader::read).
    std::optional<QByteArray> currentBytes(const FileReader::PartObserver &observer = {}) const;

    // Replaces the file with the pieces, one after the other. Throws when the file is read-only (no
    // write permission for this process, or for anybody) or the system refuses any step.
    void replaceWith(std::span<const QByteArrayView> pieces);

private:
    [[noreturn]] void refuse() const;

    QString shownPath_;
    QString targetPath_; // symbolic links resolved
    std::unique_ptr<QLockFile> lock_;
};
