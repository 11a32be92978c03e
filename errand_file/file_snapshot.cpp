#include "errand_file/file_snapshot.h"

#include "errand_file/internal/read_buffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool later(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::chrono::nanoseconds sinceEpoch(const timespec &time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// One tick of the clock that stamped `stamp`, a file's time: the kernel stamps file times from its
// coarse clock, but a file system that keeps coarser times (whole seconds on ext4's small inodes and
// HFS+, two on FAT, hundredths on exFAT) shows it in stamps of whole hundredths, and gets two seconds.
std::chrono::nanoseconds tickOfTheClockThatStamped(const timespec &stamp)
{
    if (stamp.tv_nsec % 10'000'000 == 0)
        return 2s;
    timespec tick{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    return sinceEpoch(tick);
}

// What a look at an open file gave, with the system's error when it failed.
struct Look {
    FileSnapshot::Outcome outcome;
    int error = 0; // with Unreadable
};

// Reads `size` bytes from `offset`: Read, Changed when the file ends first, or Unreadable.
Look readFully(int fd, char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t count = ::pread(fd, data, size_t(size), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {FileSnapshot::Outcome::Unreadable, errno};
        if (count == 0)
            return {FileSnapshot::Outcome::Changed};
        data += count;
        size -= count;
        offset += count;
    }
    return {FileSnapshot::Outcome::Read};
}

// Read while the open file is of `version`, else Changed, or Unreadable when the system cannot tell.
Look lookAtVersion(int fd, const FileVersion &version)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return {FileSnapshot::Outcome::Unreadable, errno};
    return {FileVersion::of(now) == version ? FileSnapshot::Outcome::Read : FileSnapshot::Outcome::Changed};
}

// What is at a path that could not be opened: a socket, say, cannot be opened at all.
FileSnapshot::Outcome outcomeOfFailedOpen(const QByteArray &path, int error)
{
    if (error == ENOENT)
        return FileSnapshot::Outcome::Missing;
    if (error == ELOOP)
        return FileSnapshot::Outcome::LinkLoop;
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return FileSnapshot::Outcome::NotRegular;
    return FileSnapshot::Outcome::Unreadable;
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

bool FileVersion::settledAt(const timespec &readBegan) const
{
    if (later(changed, modified))
        return true;
    const std::chrono::nanoseconds lastChange = std::max(sinceEpoch(modified), sinceEpoch(changed));
    return sinceEpoch(readBegan) - lastChange >= settleTime + tickOfTheClockThatStamped(changed);
}

FileSnapshot FileSnapshot::open(const QByteArray &path, FinalLink finalLink)
{
    FileSnapshot snapshot;
    ::clock_gettime(CLOCK_REALTIME, &snapshot.readBegan);
    // Non-blocking, so that opening a FIFO does not wait for a writer; regular files ignore it.
    const int noFollow = finalLink == FinalLink::NotFollowed ? O_NOFOLLOW : 0;
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (file.fd() < 0) {
        snapshot.error = errno;
        // O_NOFOLLOW tells of the link at the end as of a loop.
        snapshot.outcome =
            noFollow && snapshot.error == ELOOP ? Outcome::NotRegular : outcomeOfFailedOpen(path, snapshot.error);
        return snapshot;
    }
    struct stat before;
    if (::fstat(file.fd(), &before) != 0) {
        snapshot.error = errno;
        snapshot.outcome = Outcome::Unreadable;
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
    snapshot.outcome = Outcome::Read;
    snapshot.file = std::move(file);
    return snapshot;
}

FileSnapshot::Outcome FileSnapshot::outcomeNow() const
{
    return lookAtVersion(file.fd(), version).outcome;
}

FileSnapshot::Outcome FileSnapshot::contentOutcomeNow() const
{
    struct stat now;
    if (::fstat(file.fd(), &now) != 0)
        return Outcome::Unreadable;
    return now.st_size == version.size && sameTime(now.st_mtim, version.modified) ? Outcome::Read : Outcome::Changed;
}

FileSnapshot::Outcome FileSnapshot::readPiece(char *data, qsizetype size, qint64 offset) const
{
    return readFully(file.fd(), data, size, off_t(offset)).outcome;
}

FileSnapshot FileSnapshot::take(const QByteArray &path, ReadBuffer &buffer)
{
    FileSnapshot snapshot = open(path);
    if (snapshot.outcome != Outcome::Read)
        return snapshot;
    const qsizetype size = qsizetype(snapshot.version.size);
    // Ending before the size it had when opened, the file changed; so did it when its version moved.
    Look look = readFully(snapshot.file.fd(), buffer.room(size), size, 0);
    if (look.outcome == Outcome::Read)
        look = lookAtVersion(snapshot.file.fd(), snapshot.version);
    if (look.outcome != Outcome::Read) {
        snapshot.outcome = look.outcome;
        snapshot.error = look.error;
        snapshot.file = FileDescriptor();
        return snapshot;
    }
    snapshot.bytes = buffer.bytes();
    return snapshot;
}

bool FileSnapshot::stillOfItsVersion(const QByteArray &path) const
{
    struct stat status;
    return outcome == Outcome::Read && ::stat(path.constData(), &status) == 0 && FileVersion::of(status) == version;
}

bool FileSnapshot::stillHolds(const QByteArray &path) const
{
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return errno == ENOENT && outcome == Outcome::Missing;
    if (outcome != Outcome::Read || !(FileVersion::of(status) == version))
        return false;
    // The same inode as the one read, so its descriptor reads what the path holds now.
    std::array<char, 64 * 1024> piece;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(piece.size())) {
        const qsizetype size = std::min(qsizetype(piece.size()), bytes.size() - at);
        if (readFully(file.fd(), piece.data(), size, off_t(at)).outcome != Outcome::Read ||
            std::memcmp(piece.data(), bytes.constData() + at, size_t(size)) != 0)
            return false;
    }
    // Nor may it have grown meanwhile.
    char beyond;
    return ::pread(file.fd(), &beyond, 1, off_t(bytes.size())) == 0;
}
