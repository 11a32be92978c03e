#include "errand_file/atomic_file_save.h"

#include "app/app_error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another copy of the program holds the lock only for one save; past this something is wrong.
constexpr int lockWaitMilliseconds = 10'000;
// QLockFile::tryLock(timeout) backs off from 100 ms doubling, which lets a copy that saves again and
// again starve the other; polling briefly keeps waits as short as the other's save.
constexpr int lockPollMilliseconds = 2;
constexpr int maximumLinkDepth = 40;

QString resolvedLinkTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < maximumLinkDepth; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The temporary file the new content is written to; removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString &targetPath)
    {
        const QFileInfo target(targetPath);
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ =
                QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
                                  QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp"));
            // 0666 with the umask applied: the permissions a new file gets.
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_ && !path_.isEmpty())
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool close()
    {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }
    bool renameTo(const QByteArray &target)
    {
        renamed_ = ::rename(path_.constData(), target.constData()) == 0;
        return renamed_;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool renamed_ = false;
};

// Makes the rename itself durable. Some file systems cannot flush a folder; the new content is in place
// by then, so this is done as well as the system allows.
void flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFileSave::AtomicFileSave(const QString &path)
    : shownPath_(QFileInfo(path).absoluteFilePath()), targetPath_(resolvedLinkTarget(path)),
      lock_(std::make_unique<QLockFile>(targetPath_ + QStringLiteral(".lock")))
{
    const QDeadlineTimer deadline(lockWaitMilliseconds);
    while (!lock_->tryLock(0)) {
        if (lock_->error() != QLockFile::LockFailedError || deadline.hasExpired())
            refuse();
        QThread::msleep(lockPollMilliseconds);
    }
}

AtomicFileSave::~AtomicFileSave() = default;

void AtomicFileSave::refuse() const
{
    throw AppError(shownPath_ + QStringLiteral(" に書き込めません"));
}

std::optional<QByteArray> AtomicFileSave::currentBytes(const FileReader::PartObserver &observer) const
{
    FileReader::Result current = FileReader::read(targetPath_, observer);
    switch (current.outcome) {
    case FileReader::Outcome::Read:
        return std::move(current.bytes);
    case FileReader::Outcome::Missing:
        return std::nullopt;
    case FileReader::Outcome::Unreadable:
        break;
    }
    refuse();
}

void AtomicFileSave::replaceWith(std::span<const QByteArrayView> pieces)
{
    const QByteArray target = QFile::encodeName(targetPath_);
    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A file nobody may write is read-only for the superuser too, as it is on Windows.
    if (exists && (::access(target.constData(), W_OK) != 0 || (existing.st_mode & 0222) == 0))
        refuse();

    TemporaryFile temporary(targetPath_);
    if (!temporary.isOpen())
        refuse();
    for (const QByteArrayView piece : pieces) {
        if (!writeAll(temporary.fd(), piece))
            refuse();
    }
    if (exists) {
        if (::fchmod(temporary.fd(), existing.st_mode & 07777) != 0)
            refuse();
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            // Only the superuser can give the file back to its owner; anybody else saves it as their own.
            [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), existing.st_uid, existing.st_gid);
        }
    }
    if (::fsync(temporary.fd()) != 0 || !temporary.close() || !temporary.renameTo(target))
        refuse();
    flushFolder(QFileInfo(targetPath_).absolutePath());
}
