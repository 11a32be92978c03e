/*
 * Opens a small file, takes a flock on it and holds both until destruction; fd_ is set only once
 * the lock is held, so isOpen() answers for both.
 */
#include "foundation/internal/locked_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LockedFile::LockedFile(const QString &path, Purpose purpose)
{
    const QByteArray name = QFile::encodeName(path);
    if (purpose == Changing)
        QDir().mkpath(QFileInfo(path).path());
    // No O_TRUNC: the file is opened before it is locked, so emptying it here could destroy what
    // another copy is still reading.
    const int flags = purpose == Changing ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    const int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0)
        return;
    int locked;
    do
        locked = ::flock(fd, purpose == Changing ? LOCK_EX : LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray LockedFile::bytes() const
{
    QByteArray bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        // A failed read drops the part already gathered, so a caller does not take half a file for
        // the whole.
        if (got < 0)
            return {};
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
        at += got;
    }
}

bool LockedFile::replaceBytes(const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written = ::pwrite(fd_, bytes.constData() + at, size_t(bytes.size() - at), off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
    }
    // Cutting comes last: 10 bytes written over 25 leave 15 old ones until here.
    return ::ftruncate(fd_, off_t(bytes.size())) == 0;
}
