#include "errand_file/atomic_file_save.h"

#include "errand_file/errand_file_path.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/internal/folder_lock.h"
#include "errand_file/internal/temporary_file.h"
#include "errand_file/save_refusal.h"
#include "foundation/app_error.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// QSaveFile would do the temporary file, the flush and the rename, but not the folder flush, the
// ownership and attributes, the folder lock, the comparison before the rename, nor tell why the
// system refused; so this is a small save of our own.

namespace {

using Reason = SaveRefusal::Reason;

using namespace std::chrono_literals;

constexpr int saveAttempts = 5;
constexpr int maximumLinkDepth = 40;
constexpr auto settleTime = FileVersion::settleTime;

QByteArray absolutePath(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    if (::getcwd(folder.data(), size_t(folder.size())) == nullptr)
        SaveRefusal::throwFor(errno);
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder + '/' + path;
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
    throw SaveRefusal(Reason::LinkLoop);
}

qint64 sizeOf(const FileSplice &splice)
{
    qint64 size = 0;
    for (const QByteArrayView piece : splice.pieces())
        size += piece.size();
    return size;
}

std::chrono::nanoseconds sinceEpoch(const timespec &time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Whether the bytes a save read had stopped changing. Another program that rewrites the file in place
// stamps its times as its write begins, and the write may go on for a while (its pages coming slowly
// from a mapped file, say, or written in parts): meanwhile a read sees a mix of the old and the new
// bytes, and the same mix again while nothing more arrives. So bytes last written within settleTime
// before the read are read again once settleTime has passed since that write, and stand when they
// are still the same. A write stamps both times at once, so a file whose inode changed after its
// content (as a save's rename changes the file it puts in place) holds no write that was still
// going on then, and stands at once; so does a file that nobody wrote lately.
bool stoppedChanging(const FileSnapshot &current, const QByteArray &target)
{
    const std::chrono::nanoseconds modified = sinceEpoch(current.version.modified);
    if (sinceEpoch(current.version.changed) > modified)
        return true;
    const std::chrono::nanoseconds age = sinceEpoch(current.readBegan) - modified;
    if (age >= settleTime)
        return true;
    // A time ahead of the clock (one set back, another machine's) tells nothing, but a write still
    // going on began before the read, and is over settleTime after it.
    std::this_thread::sleep_for(age < 0ns ? std::chrono::nanoseconds(settleTime) : settleTime - age);
    return current.stillHolds(target);
}

// The version of the file that a save just renamed into place at `target`, when it is still the file
// written (the same inode, size and modification time) and its version speaks for the bytes written
// (FileVersion::settledAt), as it does once its rename came after its last write.
std::optional<FileVersion> versionPutInPlace(const QByteArray &target, const FileVersion &written)
{
    struct stat status;
    if (::stat(target.constData(), &status) != 0)
        return std::nullopt;
    const FileVersion now = FileVersion::of(status);
    timespec knownSince{};
    ::clock_gettime(CLOCK_REALTIME, &knownSince);
    if (now.device != written.device || now.inode != written.inode || now.size != written.size ||
        sinceEpoch(now.modified) != sinceEpoch(written.modified) || !now.settledAt(knownSince))
        return std::nullopt;
    return now;
}

// Returns false when another program changed the file meanwhile; nothing was saved then. `saved` gets
// the version of the file put in place, when versionPutInPlace() tells it.
bool trySave(const QByteArray &target, const FolderLock &lock, ReadBuffer &buffer,
             const std::function<FileSplice(const FileSnapshot &)> &edit, std::optional<FileVersion> &saved)
{
    const FileSnapshot current = FileSnapshot::take(target, buffer);
    switch (current.outcome) {
    case FileSnapshot::Outcome::Read:
        // A file nobody may write is read-only for the superuser too, as it is on Windows.
        if (::access(target.constData(), W_OK) != 0)
            throw SaveRefusal(errno == EROFS ? Reason::ReadOnlyFileSystem : Reason::ReadOnlyFile);
        if ((current.mode & 0222) == 0)
            throw SaveRefusal(Reason::ReadOnlyFile);
        break;
    case FileSnapshot::Outcome::Missing:
        break;
    case FileSnapshot::Outcome::Changed:
        return false;
    case FileSnapshot::Outcome::NotRegular:
        throw SaveRefusal(Reason::NotAFile);
    case FileSnapshot::Outcome::LinkLoop:
        throw SaveRefusal(Reason::LinkLoop);
    case FileSnapshot::Outcome::TooLarge:
        throw SaveRefusal(Reason::TooLarge);
    case FileSnapshot::Outcome::Unreadable:
        throw SaveRefusal(current.error == ENOTDIR ? Reason::MissingFolder : Reason::Unreadable);
    }
    if (current.outcome == FileSnapshot::Outcome::Read && !stoppedChanging(current, target))
        return false;

    const FileSplice edited = edit(current);
    if (sizeOf(edited) > FileSnapshot::maximumSize)
        throw SaveRefusal(Reason::ResultTooLarge);
    const bool existing = current.outcome == FileSnapshot::Outcome::Read;
    // A new file gets the permissions any new file gets (0666 less the umask or the folder's default
    // ACL); a copy of an existing one nothing until it has that file's.
    TemporaryFile temporary(lock.fd(), fileNameOf(target), existing ? 0600 : 0666);
    if (existing)
        temporary.takeAttributesOf(current);
    for (const QByteArrayView piece : edited.pieces())
        temporary.write(piece);
    temporary.flushAndClose();
    // A version that speaks for the bytes read still does: any change since would show in it. Any
    // other file is read again and compared.
    if (!(current.settled() ? current.stillOfItsVersion(target) : current.stillHolds(target)))
        return false;
    temporary.renameTo(fileNameOf(target));
    saved = versionPutInPlace(target, temporary.flushedVersion());
    return true;
}

} // namespace

std::optional<FileVersion> saveAtomically(const QByteArray &path, ReadBuffer &buffer,
                                          const std::function<FileSplice(const FileSnapshot &current)> &edit,
                                          const SaveOptions &options)
{
    QByteArray shownPath = path;
    try {
        shownPath = absolutePath(path);
        const QByteArray target = resolvedLinkTarget(shownPath);
        if (fileNameOf(target).isEmpty()) // "folder/" names the folder
            throw SaveRefusal(Reason::NotAFile);
        const FolderLock lock(folderOf(target), options.lockWait);
        TemporaryFile::removeLeftovers(lock.fd(), fileNameOf(target));
        for (int attempt = 0; attempt < saveAttempts; ++attempt) {
            std::optional<FileVersion> saved;
            if (trySave(target, lock, buffer, edit, saved)) {
                // Makes the rename durable. Some file systems cannot flush a folder; the new content
                // is in place by then, so this is done as well as the system allows.
                ::fsync(lock.fd());
                return saved;
            }
        }
        throw SaveRefusal(Reason::KeptChanging);
    } catch (const SaveRefusal &refusal) {
        throw AppError(refusal.messageFor(QFile::decodeName(shownPath)));
    }
}

void ignoreFileSizeLimitSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
