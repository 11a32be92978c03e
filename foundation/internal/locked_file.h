#pragma once

#include <QByteArray>
#include <QString>

// A small file held open and locked while this object lives (flock: shared for reading, exclusive for
// changing), so that what one copy of the program reads and then writes, no other copy changes in
// between. The lock goes with the descriptor, also when the program ends without closing it.
class LockedFile {
public:
    enum Purpose { Reading, Changing };

    // For Reading, a file that is not there is not opened. For Changing, the file and its folder are
    // made when they are not there yet.
    LockedFile(const QString &path, Purpose purpose);
    ~LockedFile();
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // False when the file could not be opened and locked; nothing is read or written then.
    bool isOpen() const { return fd_ >= 0; }
    // The whole file; empty when it cannot be read.
    QByteArray bytes() const;
    // Replaces the whole file: the new bytes are written over the old, then the rest is cut off, so a
    // stop in between leaves whole lines of one or the other where a line keeps its length. False when
    // it could not be written.
    bool replaceBytes(const QByteArray &bytes);

private:
    int fd_ = -1;
};
