#include "errand_file/atomic_file_save.h"

#include "app/app_error.h"
#include "errand_file/file_descriptor.h"
#include "errand_file/file_snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// QSaveFile would do the temporary file, the flush and the rename, but not the folder flush, the
// ownership, the folder lock, the version check before the rename, nor tell why the system refused;
// so this is a small save of our own.

namespace {

constexpr int saveAttempts = 5;
constexpr int maximumLinkDepth = 40;

const QString noFolderPermission = QStringLiteral("フォルダーに書き込む権限がありません");
const QString readOnlyFile = QStringLiteral("ファイルが読み取り専用です");
const QString diskFull = QStringLiteral("ディスクがいっぱいです");
const QString missingFolder = QStringLiteral("ファイルを置くフォルダーがありません");
const QString readOnlyFileSystem = QStringLiteral("ファイルシステムが読み取り専用です");
const QString notAFile = QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
const QString tooLarge = QStringLiteral("ファイルが 1 GiB を超えています");
const QString unreadable = QStringLiteral("ファイルを読み取れません");
const QString keptChanging = QStringLiteral("保存の間にほかのプログラムがファイルを書き換え続けました");
const QString otherFailure = QStringLiteral("システムが書き込みを拒みました");

class SaveRefused {
public:
    explicit SaveRefused(QString reason) : reason(std::move(reason)) {}
    QString reason;
};

// The reason for a failed step of the save, from the error the system gave.
[[noreturn]] void refuseFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        throw SaveRefused(noFolderPermission);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw SaveRefused(diskFull);
    case ENOENT:
    case ENOTDIR:
        throw SaveRefused(missingFolder);
    case EROFS:
        throw SaveRefused(readOnlyFileSystem);
    default:
        throw SaveRefused(otherFailure);
    }
}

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

// flock on the folder rather than on a lock file beside the errand file: nothing to create, to leave
// behind or to clean up, and the kernel drops it with the process that holds it.
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : folder_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.fd() < 0)
            refuseFor(errno);
        while (::flock(folder_.fd(), LOCK_EX) != 0) {
            if (errno != EINTR)
                refuseFor(errno);
        }
    }
    int fd() const { return folder_.fd(); }

private:
    FileDescriptor folder_; // closing it releases the lock
};

QString temporaryPrefix(const QFileInfo &target)
{
    return u'.' + target.fileName() + u'.';
}

const QString temporarySuffix = QStringLiteral(".tmp");

// Each is a whole copy of the file; an interrupted save cannot remove its own.
void removeLeftoverTemporaries(const QFileInfo &target)
{
    const QString prefix = temporaryPrefix(target);
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(temporarySuffix))
            continue;
        bool isHex = false;
        name.sliced(prefix.size(), name.size() - prefix.size() - temporarySuffix.size()).toULongLong(&isHex, 16);
        if (isHex)
            QFile::remove(folder.filePath(name));
    }
}

// The temporary file the new content is written to; removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const QFileInfo &target)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = QFile::encodeName(target.absolutePath() + u'/' + temporaryPrefix(target) +
                                      QString::number(QRandomGenerator::global()->generate(), 16) + temporarySuffix);
            // 0666 with the umask applied: the permissions a new file gets.
            const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                file_ = std::make_unique<FileDescriptor>(fd);
                return;
            }
            if (errno != EEXIST)
                refuseFor(errno);
        }
        refuseFor(EEXIST);
    }
    ~TemporaryFile()
    {
        file_.reset();
        if (!renamed_)
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void write(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const ssize_t written = ::write(file_->fd(), bytes.data(), size_t(bytes.size()));
            if (written < 0 && errno != EINTR)
                refuseFor(errno);
            if (written > 0)
                bytes = bytes.sliced(written);
        }
    }
    void takeOwnerAndPermissionsOf(const FileSnapshot &existing)
    {
        if (::fchmod(file_->fd(), existing.mode & 07777) != 0)
            refuseFor(errno);
        // Only the superuser can give the file back to its owner; anybody else saves it as their own.
        if (existing.owner != ::geteuid() || existing.group != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(file_->fd(), existing.owner, existing.group);
        }
    }
    void flushAndClose()
    {
        if (::fdatasync(file_->fd()) != 0 || !file_->close())
            refuseFor(errno);
    }
    void renameTo(const QByteArray &target)
    {
        if (::rename(path_.constData(), target.constData()) != 0)
            refuseFor(errno);
        renamed_ = true;
    }

private:
    QByteArray path_;
    std::unique_ptr<FileDescriptor> file_;
    bool renamed_ = false;
};

// Whether the file at the path is still the version that was read (or still missing).
bool isUnchanged(const QByteArray &path, const FileSnapshot &read)
{
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return errno == ENOENT && read.outcome == FileSnapshot::Outcome::Missing;
    return read.outcome == FileSnapshot::Outcome::Read && FileVersion::of(status) == read.version;
}

// Returns false when another program changed the file meanwhile; nothing was saved then.
bool trySave(const QFileInfo &target, const std::function<FileSplice(QByteArray)> &edit)
{
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    FileSnapshot current = FileSnapshot::take(target.absoluteFilePath());
    switch (current.outcome) {
    case FileSnapshot::Outcome::Read:
        // A file nobody may write is read-only for the superuser too, as it is on Windows.
        if (::access(targetPath.constData(), W_OK) != 0 || (current.mode & 0222) == 0)
            throw SaveRefused(readOnlyFile);
        break;
    case FileSnapshot::Outcome::Missing:
        break;
    case FileSnapshot::Outcome::Changed:
        return false;
    case FileSnapshot::Outcome::NotRegular:
        throw SaveRefused(notAFile);
    case FileSnapshot::Outcome::TooLarge:
        throw SaveRefused(tooLarge);
    case FileSnapshot::Outcome::Unreadable:
        if (current.error == ENOTDIR)
            throw SaveRefused(missingFolder);
        throw SaveRefused(unreadable);
    }

    const FileSplice saved = edit(std::move(current.bytes));
    TemporaryFile temporary(target);
    for (const QByteArrayView piece : saved.pieces())
        temporary.write(piece);
    if (current.outcome == FileSnapshot::Outcome::Read)
        temporary.takeOwnerAndPermissionsOf(current);
    temporary.flushAndClose();
    if (!isUnchanged(targetPath, current))
        return false;
    temporary.renameTo(targetPath);
    return true;
}

} // namespace

void saveAtomically(const QString &path, const std::function<FileSplice(QByteArray current)> &edit)
{
    // A file-size limit must fail the write, not end the program and lose the editor's text.
    std::signal(SIGXFSZ, SIG_IGN);
    const QString shownPath = QFileInfo(path).absoluteFilePath();
    try {
        const QFileInfo target(resolvedLinkTarget(path));
        const FolderLock lock(target.absolutePath());
        removeLeftoverTemporaries(target);
        for (int attempt = 0; attempt < saveAttempts; ++attempt) {
            if (trySave(target, edit)) {
                // Makes the rename durable. Some file systems cannot flush a folder; the new content
                // is in place by then, so this is done as well as the system allows.
                ::fsync(lock.fd());
                return;
            }
        }
        throw SaveRefused(keptChanging);
    } catch (const SaveRefused &refusal) {
        throw AppError(shownPath + QStringLiteral(" に書き込めません.\n") + refusal.reason);
    }
}
