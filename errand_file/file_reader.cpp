/*
 * Reads a regular file whole through one descriptor until the system reports its end. The size
 * from fstat only sets the first allocation and informs the observer; a failure midway drops the
 * bytes already read.
 */
#include "errand_file/file_reader.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor when the read ends, whichever way.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr qsizetype partSize = 256 * 1024;

} // namespace

FileReader::Result FileReader::read(const QString &path, const PartObserver &observer)
{
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return {errno == ENOENT ? Outcome::Missing : Outcome::Unreadable, {}};
    struct stat status;
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {Outcome::Unreadable, {}};

    // Read to the end, whatever the size said: the file may grow while it is read.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // With a full buffer, read() would be asked for 0 bytes and return 0, which looks like the
        // end. A 10-byte file starts with 11, so its last read needs no growth.
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t count = ::read(file.fd, bytes.data() + filled, size_t(qMin(partSize, bytes.size() - filled)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return {Outcome::Unreadable, {}};
        }
        if (count == 0)
            break;
        filled += count;
        // The view points into the buffer, which a later resize may move: it holds only during the
        // call.
        if (observer)
            observer(QByteArrayView(bytes.constData(), filled), qsizetype(status.st_size));
    }
    bytes.truncate(filled);
    return {Outcome::Read, std::move(bytes)};
}
