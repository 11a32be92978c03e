#include "errand_file/internal/folder_lock.h"

#include "errand_file/save_refusal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace {

constexpr auto longestPause = std::chrono::milliseconds(50);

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

} // namespace

FolderLock::FolderLock(const QByteArray &folder, std::chrono::milliseconds wait) : folder_(openFolder(folder))
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(folder_.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            SaveRefusal::throwFor(errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw SaveRefusal(SaveRefusal::Reason::InUse);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, longestPause);
    }
}
