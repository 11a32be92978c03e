#pragma once

#include "errand_file/file_splice.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Saves a file by editing its current content: the new content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the file, and the folder is flushed, so that a crash or
// a power cut at any moment leaves either the old file or the new one. Ownership and permissions are
// kept; a symbolic link stays a link and the file it points to is replaced.
//
// A kernel lock on the folder is held from the read of the current content to the rename: two copies
// of the program never interleave their saves, and the lock ends with the process that holds it.
// Under it, the temporary files that interrupted saves of this file left behind are removed. When
// another program changes the file between the read and the rename, the save starts over, a few
// times at most.
//
// `edit` gets the current bytes (empty for a file that does not exist yet) and returns the new
// content. Every refusal throws AppError("<full path> に書き込めません.\n<reason>") and leaves the
// file as it was. A file that exists but cannot be read whole (not a regular file, above 1 GiB,
// unreadable) is refused, never taken for an empty one.
void saveAtomically(const QString &path, const std::function<FileSplice(QByteArray current)> &edit);
