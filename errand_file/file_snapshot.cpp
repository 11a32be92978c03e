#include "errand_file/file_snapshot.h"

#include "errand_file/file_descriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int steadyAttempts = 5;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool readFully(int fd, char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::read(fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            errno = 0;
        if (count <= 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

} // namespace

FileVersion FileVersion::of(const struct stat &status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool FileVersion::operator==(const FileVersion &other) const
{
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

FileSnapshot FileSnapshot::take(const QString &path)
{
    FileSnapshot snapshot;
    // Non-blocking, so that opening a FIFO does not wait for a writer; regular files ignore it.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat before;
    if (file.fd() < 0 || ::fstat(file.fd(), &before) != 0) {
        snapshot.error = errno;
        snapshot.outcome = snapshot.error == ENOENT ? Outcome::Missing : Outcome::Unreadable;
        return snapshot;
    }
    snapshot.version = FileVersion::of(before);
    snapshot.mode = before.st_mode;
    snapshot.owner = before.st_uid;
    snapshot.group = before.st_gid;
    if (!S_ISREG(before.st_mode)) {
        snapshot.outcome = Outcome::NotRegular;
        return snapshot;
    }
    if (before.st_size > maximumSize) {
        snapshot.outcome = Outcome::TooLarge;
        return snapshot;
    }
    QByteArray bytes(qsizetype(before.st_size), Qt::Uninitialized);
    struct stat after;
    if (!readFully(file.fd(), bytes.data(), bytes.size())) {
        // Ending before the size it had when opened, the file changed; else the system failed the read.
        snapshot.error = errno;
        snapshot.outcome = snapshot.error == 0 ? Outcome::Changed : Outcome::Unreadable;
        return snapshot;
    }
    if (::fstat(file.fd(), &after) != 0) {
        snapshot.error = errno;
        snapshot.outcome = Outcome::Unreadable;
        return snapshot;
    }
    if (!(FileVersion::of(after) == snapshot.version)) {
        snapshot.outcome = Outcome::Changed;
        return snapshot;
    }
    snapshot.outcome = Outcome::Read;
    snapshot.bytes = std::move(bytes);
    return snapshot;
}

FileSnapshot FileSnapshot::takeSteady(const QString &path)
{
    FileSnapshot snapshot = take(path);
    for (int attempt = 1; attempt < steadyAttempts && snapshot.outcome == Outcome::Changed; ++attempt)
        snapshot = take(path);
    return snapshot;
}
