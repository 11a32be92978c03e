#pragma once

#include "errand_file/file_descriptor.h"

#include <QByteArray>
#include <chrono>

// An exclusive kernel lock (flock) on a folder, held as long as the object lives. On the folder rather
// than on a lock file beside the errand file: nothing to create, to leave behind or to clean up, and
// the kernel drops it with the process that holds it. A lock held by a process that never lets go (one
// stopped in a debugger, say) must not freeze the program, so the wait has an end.
class FolderLock {
public:
    // Waits for the lock at most `wait`, in the kernel's queue of those waiting for it, so that a
    // process that takes the lock again and again cannot keep this one out. Throws SaveRefusal: InUse
    // when the wait ends,
    // UnreadableFolder when the folder cannot be opened for reading (which flock needs), or the
    // reason for the system's error.
    FolderLock(const QByteArray &folder, std::chrono::milliseconds wait);

    // The folder, open for reading.
    int fd() const { return folder_.fd(); }

private:
    FileDescriptor folder_; // closing it releases the lock
};
