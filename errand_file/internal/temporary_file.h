#pragma once

#include "errand_file/file_descriptor.h"
#include "errand_file/file_snapshot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <ctime>
#include <sys/types.h>

// The temporary file a save writes the new content of a file to, in the file's folder, named
// ".<name>.<hex digits>.tmp"; removed again unless it was renamed into place. Every failing step
// throws SaveRefusal.
class TemporaryFile {
public:
    // Created with `mode` (before the umask) in the folder open as `folder`, for the file `name` there.
    TemporaryFile(int folder, const QByteArray &name, mode_t mode);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Gives it the owner and the group (where the system lets the saver give them), the access ACL,
    // the mode and the "user." extended attributes of the file read; an ACL it inherited from the
    // folder goes when that file had none.
    void takeAttributesOf(const FileSnapshot &existing);
    void write(QByteArrayView bytes);
    void flushAndClose();
    // Puts the file, flushed and closed, in place of `name`, with a change time after the time its
    // content was written.
    void renameTo(const QByteArray &name);
    // Its version once flushed and closed. The rename changes its change time, nothing else.
    const FileVersion &flushedVersion() const { return flushed_; }

    // Removes the temporary files that interrupted saves of `name` left in the folder: each is a whole
    // copy of the file, and a save that was killed cannot remove its own.
    static void removeLeftovers(int folder, const QByteArray &name);

private:
    int folder_;
    QByteArray name_;
    FileDescriptor file_;
    FileVersion flushed_;              // its modification time: when its content was last written
    bool changedSinceWritten_ = false; // its change time is later than that
    bool renamed_ = false;
};
