#include "errand_file/internal/folder_lock.h"

#include "errand_file/save_refusal.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <system_error>
#include <thread>

namespace {

FileDescriptor openFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Only reading opens a folder; being allowed to write into it alone would not do.
        if (errno == EACCES)
            throw SaveRefusal(SaveRefusal::Reason::UnreadableFolder);
        SaveRefusal::throwFor(errno);
    }
    return FileDescriptor(fd);
}

// flock() until it is done: 0 when it took the lock, else the system's error (EWOULDBLOCK for a lock
// held elsewhere when `operation` does not wait).
int lockFolder(int fd, int operation)
{
    for (;;) {
        if (::flock(fd, operation) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// What the thread that waits for the lock tells the saver. Shared, as either may end first.
struct LockWait {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<int> result; // lockFolder()'s, once it has returned
};

} // namespace

// A saver that polled for the lock would see it free only when it happened to look, and a copy of the
// program that saves again and again takes the lock back right after letting go of it: under such
// load a polling saver lost every time until its wait ran out. So the saver waits in the kernel's
// queue, which hands the lock on as its holder lets go. A blocking flock() has no deadline, and ending
// it early would take a signal handler in the whole program; so the blocking call runs in a thread of
// its own, on a descriptor of its own for the same open folder (the lock belongs to the open folder,
// not to a descriptor), while the saver waits for the thread at most `wait`. A saver that gives up
// closes its descriptor and leaves the thread waiting: when the lock comes to the thread at last, its
// descriptor is the open folder's last, and closing it lets the lock go at once.
FolderLock::FolderLock(const QByteArray &folder, std::chrono::milliseconds wait) : folder_(openFolder(folder))
{
    const int tried = lockFolder(folder_.fd(), LOCK_EX | LOCK_NB);
    if (tried == 0)
        return; // nobody held it: no thread
    if (tried != EWOULDBLOCK)
        SaveRefusal::throwFor(tried);

    FileDescriptor waiting(::fcntl(folder_.fd(), F_DUPFD_CLOEXEC, 0));
    if (waiting.fd() < 0)
        SaveRefusal::throwFor(errno);
    const auto lockWait = std::make_shared<LockWait>();
    try {
        std::thread([lockWait, waiting = std::move(waiting)] {
            const int result = lockFolder(waiting.fd(), LOCK_EX);
            const std::lock_guard guard(lockWait->mutex);
            lockWait->result = result;
            lockWait->ended.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        throw SaveRefusal(SaveRefusal::Reason::OtherFailure);
    }
    std::unique_lock guard(lockWait->mutex);
    if (!lockWait->ended.wait_for(guard, wait, [&] { return lockWait->result.has_value(); }))
        throw SaveRefusal(SaveRefusal::Reason::InUse);
    if (*lockWait->result != 0)
        SaveRefusal::throwFor(*lockWait->result);
}
