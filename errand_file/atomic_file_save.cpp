#include "errand_file/atomic_file_save.h"

#include "app/app_error.h"
#include "errand_file/file_descriptor.h"
#include "errand_file/file_snapshot.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

// QSaveFile would do the temporary file, the flush and the rename, but not the folder flush, the
// ownership and attributes, the folder lock, the comparison before the rename, nor tell why the
// system refused; so this is a small save of our own.

namespace {

constexpr int saveAttempts = 5;
constexpr int maximumLinkDepth = 40;
constexpr auto longestLockPause = std::chrono::milliseconds(50);

enum class Reason {
    NoFolderPermission,
    UnreadableFolder,
    ReadOnlyFile,
    DiskFull,
    MissingFolder,
    ReadOnlyFileSystem,
    NotAFile,
    LinkLoop,
    TooLarge,
    ResultTooLarge,
    Unreadable,
    KeptChanging,
    InUse,
    OtherFailure,
};

QString describe(Reason reason)
{
    switch (reason) {
    case Reason::NoFolderPermission:
        return QStringLiteral("フォルダーに書き込む権限がありません");
    case Reason::UnreadableFolder:
        return QStringLiteral("フォルダーを読み取る権限がありません");
    case Reason::ReadOnlyFile:
        return QStringLiteral("ファイルが読み取り専用です");
    case Reason::DiskFull:
        return QStringLiteral("ディスクがいっぱいです");
    case Reason::MissingFolder:
        return QStringLiteral("ファイルを置くフォルダーがありません");
    case Reason::ReadOnlyFileSystem:
        return QStringLiteral("ファイルシステムが読み取り専用です");
    case Reason::NotAFile:
        return QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
    case Reason::LinkLoop:
        return QStringLiteral("通常のファイルでなく、循環するシンボリックリンクがあります");
    case Reason::TooLarge:
        return QStringLiteral("ファイルが 1 GiB を超えています");
    case Reason::ResultTooLarge:
        return QStringLiteral("保存するとファイルが上限の 1 GiB を超えます");
    case Reason::Unreadable:
        return QStringLiteral("ファイルを読み取れません");
    case Reason::KeptChanging:
        return QStringLiteral("保存の間にほかのプログラムがファイルを書き換え続けました");
    case Reason::InUse:
        return QStringLiteral("ほかのプログラムがこのファイルを使っています。");
    case Reason::OtherFailure:
        break;
    }
    return QStringLiteral("システムが書き込みを拒みました");
}

class SaveRefused {
public:
    explicit SaveRefused(Reason reason) : reason(reason) {}
    Reason reason;
};

// The reason for a failed step of the save, from the error the system gave.
[[noreturn]] void refuseFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        throw SaveRefused(Reason::NoFolderPermission);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw SaveRefused(Reason::DiskFull);
    case ENOENT:
    case ENOTDIR:
        throw SaveRefused(Reason::MissingFolder);
    case EROFS:
        throw SaveRefused(Reason::ReadOnlyFileSystem);
    case ELOOP:
        throw SaveRefused(Reason::LinkLoop);
    default:
        throw SaveRefused(Reason::OtherFailure);
    }
}

QByteArray absolutePath(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    if (::getcwd(folder.data(), size_t(folder.size())) == nullptr)
        refuseFor(errno);
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder + '/' + path;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

// The file a chain of symbolic links ends at; links that never end at anything else are refused.
QByteArray resolvedLinkTarget(QByteArray path)
{
    for (int depth = 0; depth < maximumLinkDepth; ++depth) {
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (length <= 0 || length >= link.size())
            return path;
        link.truncate(length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    throw SaveRefused(Reason::LinkLoop);
}

// flock on the folder rather than on a lock file beside the errand file: nothing to create, to leave
// behind or to clean up, and the kernel drops it with the process that holds it. A lock held by a
// process that never lets go (one stopped in a debugger, say) must not freeze the program, so the
// wait has an end.
class FolderLock {
public:
    FolderLock(const QByteArray &folder, std::chrono::milliseconds wait)
        : folder_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.fd() < 0) {
            // Only reading opens a folder; writing into it alone would not do.
            if (errno == EACCES)
                throw SaveRefused(Reason::UnreadableFolder);
            refuseFor(errno);
        }
        const auto deadline = std::chrono::steady_clock::now() + wait;
        auto pause = std::chrono::milliseconds(1);
        while (::flock(folder_.fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                refuseFor(errno);
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                throw SaveRefused(Reason::InUse);
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, longestLockPause);
        }
    }
    int fd() const { return folder_.fd(); }

private:
    FileDescriptor folder_; // closing it releases the lock
};

// The temporary files of a save of `name` are ".<name>.<hex digits>.tmp".
QByteArray temporaryPrefix(const QByteArray &name)
{
    return '.' + name + '.';
}

constexpr QByteArrayView temporarySuffix = ".tmp";

bool isTemporaryName(QByteArrayView entry, const QByteArray &prefix)
{
    if (!entry.startsWith(prefix) || !entry.endsWith(temporarySuffix) ||
        entry.size() <= prefix.size() + temporarySuffix.size())
        return false;
    const QByteArrayView digits = entry.sliced(prefix.size(), entry.size() - prefix.size() - temporarySuffix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Each is a whole copy of the file; an interrupted save cannot remove its own.
void removeLeftoverTemporaries(int folder, const QByteArray &name)
{
    // A descriptor of its own: reading the entries moves its position.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = fd < 0 ? nullptr : ::fdopendir(fd);
    if (entries == nullptr) {
        if (fd >= 0)
            ::close(fd);
        throw SaveRefused(Reason::UnreadableFolder);
    }
    const QByteArray prefix = temporaryPrefix(name);
    while (const dirent *entry = ::readdir(entries)) {
        struct stat status;
        if (isTemporaryName(QByteArrayView(entry->d_name), prefix) &&
            ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

constexpr auto accessAcl = "system.posix_acl_access";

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

// The temporary file the new content is written to; removed again unless it was renamed into place.
class TemporaryFile {
public:
    // `mode`: the permissions it is created with, before the umask.
    TemporaryFile(int folder, const QByteArray &name, mode_t mode) : folder_(folder)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = temporaryPrefix(name) + QByteArray::number(QRandomGenerator::global()->generate(), 16) +
                    temporarySuffix.toByteArray();
            const int fd = ::openat(folder, name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                file_ = FileDescriptor(fd);
                return;
            }
            if (errno != EEXIST)
                refuseFor(errno);
        }
        refuseFor(EEXIST);
    }
    ~TemporaryFile()
    {
        file_.close();
        if (!renamed_)
            ::unlinkat(folder_, name_.constData(), 0);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void takeAttributesOf(const FileSnapshot &existing)
    {
        const int fd = file_.fd();
        // Only the superuser can give the file back to its owner; anybody else saves it as their own.
        // First, as a change of owner clears the set-user-ID and set-group-ID bits.
        if (existing.owner != ::geteuid() || existing.group != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, existing.owner, existing.group);
        }
        // The ACL sets the permission bits it covers, and the mode then the rest; the old file's two
        // agree. Without an ACL of its own, the file must not keep one it inherited from the folder.
        if (const std::optional<QByteArray> acl = attribute(existing.file.fd(), accessAcl)) {
            if (::fsetxattr(fd, accessAcl, acl->constData(), size_t(acl->size()), 0) != 0)
                refuseFor(errno);
        } else if (::fremovexattr(fd, accessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
            refuseFor(errno);
        }
        if (::fchmod(fd, existing.mode & 07777) != 0)
            refuseFor(errno);
        for (const QByteArray &name : userAttributeNames(existing.file.fd())) {
            const std::optional<QByteArray> value = attribute(existing.file.fd(), name.constData());
            if (value && ::fsetxattr(fd, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
                refuseFor(errno);
        }
    }
    void write(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const ssize_t written = ::write(file_.fd(), bytes.data(), size_t(bytes.size()));
            if (written < 0 && errno != EINTR)
                refuseFor(errno);
            if (written > 0)
                bytes = bytes.sliced(written);
        }
    }
    void flushAndClose()
    {
        if (::fdatasync(file_.fd()) != 0 || !file_.close())
            refuseFor(errno);
    }
    void renameTo(const QByteArray &name)
    {
        if (::renameat(folder_, name_.constData(), folder_, name.constData()) != 0)
            refuseFor(errno);
        renamed_ = true;
    }

private:
    int folder_;
    QByteArray name_;
    FileDescriptor file_;
    bool renamed_ = false;
};

qint64 sizeOf(const FileSplice &splice)
{
    qint64 size = 0;
    for (const QByteArrayView piece : splice.pieces())
        size += piece.size();
    return size;
}

// Returns false when another program changed the file meanwhile; nothing was saved then.
bool trySave(const QByteArray &target, const FolderLock &lock, ReadBuffer &buffer,
             const std::function<FileSplice(QByteArray)> &edit)
{
    const FileSnapshot current = FileSnapshot::take(target, buffer);
    switch (current.outcome) {
    case FileSnapshot::Outcome::Read:
        // A file nobody may write is read-only for the superuser too, as it is on Windows.
        if (::access(target.constData(), W_OK) != 0)
            throw SaveRefused(errno == EROFS ? Reason::ReadOnlyFileSystem : Reason::ReadOnlyFile);
        if ((current.mode & 0222) == 0)
            throw SaveRefused(Reason::ReadOnlyFile);
        break;
    case FileSnapshot::Outcome::Missing:
        break;
    case FileSnapshot::Outcome::Changed:
        return false;
    case FileSnapshot::Outcome::NotRegular:
        throw SaveRefused(Reason::NotAFile);
    case FileSnapshot::Outcome::LinkLoop:
        throw SaveRefused(Reason::LinkLoop);
    case FileSnapshot::Outcome::TooLarge:
        throw SaveRefused(Reason::TooLarge);
    case FileSnapshot::Outcome::Unreadable:
        throw SaveRefused(current.error == ENOTDIR ? Reason::MissingFolder : Reason::Unreadable);
    }

    const FileSplice saved = edit(current.bytes);
    if (sizeOf(saved) > FileSnapshot::maximumSize)
        throw SaveRefused(Reason::ResultTooLarge);
    const bool existing = current.outcome == FileSnapshot::Outcome::Read;
    // A new file gets the permissions any new file gets (0666 less the umask or the folder's default
    // ACL); a copy of an existing one nothing until it has that file's.
    TemporaryFile temporary(lock.fd(), nameOf(target), existing ? 0600 : 0666);
    if (existing)
        temporary.takeAttributesOf(current);
    for (const QByteArrayView piece : saved.pieces())
        temporary.write(piece);
    temporary.flushAndClose();
    if (!current.stillHolds(target))
        return false;
    temporary.renameTo(nameOf(target));
    return true;
}

} // namespace

void saveAtomically(const QByteArray &path, ReadBuffer &buffer,
                    const std::function<FileSplice(QByteArray current)> &edit, const SaveOptions &options)
{
    QByteArray shownPath = path;
    try {
        shownPath = absolutePath(path);
        const QByteArray target = resolvedLinkTarget(shownPath);
        if (nameOf(target).isEmpty()) // "folder/" names the folder
            throw SaveRefused(Reason::NotAFile);
        const FolderLock lock(folderOf(target), options.lockWait);
        removeLeftoverTemporaries(lock.fd(), nameOf(target));
        for (int attempt = 0; attempt < saveAttempts; ++attempt) {
            if (trySave(target, lock, buffer, edit)) {
                // Makes the rename durable. Some file systems cannot flush a folder; the new content
                // is in place by then, so this is done as well as the system allows.
                ::fsync(lock.fd());
                return;
            }
        }
        throw SaveRefused(Reason::KeptChanging);
    } catch (const SaveRefused &refusal) {
        throw AppError(QFile::decodeName(shownPath) + QStringLiteral(" に書き込めません.\n") +
                       describe(refusal.reason));
    }
}

void ignoreFileSizeLimitSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
