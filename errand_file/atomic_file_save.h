#pragma once

#include "errand_file/file_snapshot.h"
#include "errand_file/internal/file_splice.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <optional>

class ReadBuffer;

struct SaveOptions {
    // How long a save waits for a lock on the folder that another process holds before it is refused.
    std::chrono::milliseconds lockWait = std::chrono::seconds(3);
};

// Saves a file by editing its current content: the new content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the file, and the folder is flushed, so that a crash or
// a power cut at any moment leaves either the old file or the new one. A symbolic link stays a link
// and the file it points to is replaced. `path` is the system's bytes, never decoded.
//
// The new file keeps the old one's owner and group (where the system lets the saver give them), mode,
// access ACL and "user." extended attributes. The temporary file is created readable by its owner only
// and gets all of these before any content is written to it: a file others may not read is never
// readable by them, not during a save and not in a temporary file that a killed save left behind.
//
// A kernel lock on the folder is held from the read of the current content to the rename: two copies
// of the program never interleave their saves, and the lock ends with the process that holds it. A
// save waits for a lock that another process holds for `options.lockWait` at most. Under the lock, the
// temporary files that interrupted saves of this file left behind are removed. A program that
// rewrites the file in place, which no lock holds back, stamps its times as its write begins: bytes
// written in place less than 100 ms before the save read them may still be changing, and are read
// again once those 100 ms have passed, the save going on only when they are the same then (a file
// another save put in place, whose rename came after its last write, is taken at once). Just before
// the rename, the save makes sure the file still holds what it read: by its version where that speaks
// for its bytes (FileVersion::settledAt), else read again and compared byte for byte; when another
// program changed it meanwhile, the save starts over, a few times at most.
//
// `edit` gets the file as read (its bytes empty for a file that does not exist yet) and returns the
// new content. The file is read into `buffer`. Returns the version of the file the save put in
// place, when it speaks for the bytes saved (nullopt when the system cannot tell). Every refusal throws
// AppError("<full path> に書き込めません.\n<reason>") and leaves the file as it was; the path is shown
// decoded as the system's file names are. A file that exists but cannot be read whole (not a regular
// file, above 1 GiB, unreadable) is refused, never taken for an empty one, and so is a new content
// above 1 GiB, which could not be read back.
std::optional<FileVersion> saveAtomically(const QByteArray &path, ReadBuffer &buffer,
                                          const std::function<FileSplice(const FileSnapshot &current)> &edit,
                                          const SaveOptions &options = {});

// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which would end the
// program and lose the text being edited; ignored, the write fails and the save is refused as for a
// full disk. The program calls this once at start-up, before any save.
void ignoreFileSizeLimitSignal();
