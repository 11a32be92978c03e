#include "errand_file/internal/temporary_file.h"

#include "errand_file/file_snapshot.h"
#include "errand_file/save_refusal.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView suffix = ".tmp";
// The most ticks of the file system's clock a rename waits for.
constexpr int longestTickWait = 3;
constexpr auto accessAcl = "system.posix_acl_access";

QByteArray prefixFor(const QByteArray &name)
{
    return '.' + name + '.';
}

bool isTemporaryName(QByteArrayView entry, const QByteArray &prefix)
{
    if (!entry.startsWith(prefix) || !entry.endsWith(suffix) || entry.size() <= prefix.size() + suffix.size())
        return false;
    const QByteArrayView digits = entry.sliced(prefix.size(), entry.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The value of an extended attribute; nullopt when the file has none of that name.
std::optional<QByteArray> attribute(int fd, const char *name)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::fgetxattr(fd, name, value.data(), size_t(value.size()));
        if (read >= 0) {
            value.truncate(read);
            return value;
        }
        if (errno != ERANGE) // ERANGE: it grew meanwhile
            return std::nullopt;
    }
}

QList<QByteArray> userAttributeNames(int fd)
{
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return {};
        names.resize(size);
        const ssize_t read = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (read >= 0) {
            names.truncate(read);
            break;
        }
        if (errno != ERANGE)
            return {};
    }
    QList<QByteArray> user;
    for (const QByteArray &name : names.split('\0')) {
        if (name.startsWith("user."))
            user.append(name);
    }
    return user;
}

bool later(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Waits until the clock that stamps the times of files has moved on from `time`: one of its ticks, a
// few milliseconds, at most, and nothing once it has.
void waitForTheFileClockToPass(const timespec &time)
{
    timespec tick{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    for (int waited = 0; waited < longestTickWait; ++waited) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (later(now, time))
            return;
        std::this_thread::sleep_for(std::chrono::seconds(tick.tv_sec) + std::chrono::nanoseconds(tick.tv_nsec));
    }
}

} // namespace

TemporaryFile::TemporaryFile(int folder, const QByteArray &name, mode_t mode) : folder_(folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_ = prefixFor(name) + QByteArray::number(QRandomGenerator::global()->generate(), 16) + suffix.toByteArray();
        const int fd = ::openat(folder, name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            file_ = FileDescriptor(fd);
            return;
        }
        if (errno != EEXIST)
            SaveRefusal::throwFor(errno);
    }
    SaveRefusal::throwFor(EEXIST);
}

TemporaryFile::~TemporaryFile()
{
    file_.close();
    if (!renamed_)
        ::unlinkat(folder_, name_.constData(), 0);
}

void TemporaryFile::takeAttributesOf(const FileSnapshot &existing)
{
    const int fd = file_.fd();
    const int source = existing.file.fd();
    // Only the superuser can give the file back to its owner; anybody else saves it as their own, in its
    // group when they belong to that. First, as a change of owner clears the set-user-ID and
    // set-group-ID bits.
    if (existing.owner != ::geteuid() || existing.group != ::getegid()) {
        if (::fchown(fd, existing.owner, existing.group) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), existing.group);
        }
    }
    // The ACL sets the permission bits it covers, and the mode then the rest; the old file's two agree.
    if (const std::optional<QByteArray> acl = attribute(source, accessAcl)) {
        if (::fsetxattr(fd, accessAcl, acl->constData(), size_t(acl->size()), 0) != 0)
            SaveRefusal::throwFor(errno);
    } else if (::fremovexattr(fd, accessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        SaveRefusal::throwFor(errno);
    }
    if (::fchmod(fd, existing.mode & 07777) != 0)
        SaveRefusal::throwFor(errno);
    for (const QByteArray &name : userAttributeNames(source)) {
        const std::optional<QByteArray> value = attribute(source, name.constData());
        if (value && ::fsetxattr(fd, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            SaveRefusal::throwFor(errno);
    }
}

void TemporaryFile::write(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(file_.fd(), bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno != EINTR)
            SaveRefusal::throwFor(errno);
        if (written > 0)
            bytes = bytes.sliced(written);
    }
}

void TemporaryFile::flushAndClose()
{
    if (::fdatasync(file_.fd()) != 0)
        SaveRefusal::throwFor(errno);
    // Looked at, then given the mode it has, the file gets a new change time: later than its content's
    // where the file system's clock tells apart moments it has been asked about (Linux's fine-grained
    // "multigrain" timestamps), else the same within one tick (renameTo()).
    struct stat status;
    if (::fstat(file_.fd(), &status) != 0)
        SaveRefusal::throwFor(errno);
    if (::fchmod(file_.fd(), status.st_mode & 07777) != 0 || ::fstat(file_.fd(), &status) != 0)
        status.st_ctim = status.st_mtim;
    flushed_ = FileVersion::of(status);
    changedSinceWritten_ = later(status.st_ctim, status.st_mtim);
    if (const int error = file_.close())
        SaveRefusal::throwFor(error);
}

// The file goes in place with a change time after its modification time, which saves that read it
// take for a sign that no write into it is under way (atomic_file_save.cpp). Where its change time is
// not later yet, the rename stamps it, but a rename in the very tick of the file system's clock that
// stamped the last write would stamp the same time; so it waits for the next tick: only a save quicker
// than a tick waits, and a few milliseconds at most.
void TemporaryFile::renameTo(const QByteArray &name)
{
    if (!changedSinceWritten_)
        waitForTheFileClockToPass(flushed_.modified);
    if (::renameat(folder_, name_.constData(), folder_, name.constData()) != 0)
        SaveRefusal::throwFor(errno);
    renamed_ = true;
}

void TemporaryFile::removeLeftovers(int folder, const QByteArray &name)
{
    // A descriptor of its own: reading the entries moves its position.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = fd < 0 ? nullptr : ::fdopendir(fd);
    if (entries == nullptr) {
        if (fd >= 0)
            ::close(fd);
        throw SaveRefusal(SaveRefusal::Reason::UnreadableFolder);
    }
    const QByteArray prefix = prefixFor(name);
    while (const dirent *entry = ::readdir(entries)) {
        struct stat status;
        if (isTemporaryName(QByteArrayView(entry->d_name), prefix) &&
            ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}
