#pragma once

#include "errand_file/file_descriptor.h"

#include <QByteArray>

#include <chrono>
#include <sys/stat.h>
#include <time.h>

class ReadBuffer;

// Whether a symbolic link at a path's end is followed when the file is opened for reading. A file that
// others may put in the folder, such as a sync tool's conflict copy, is read only where it is itself a
// regular file: a link there could lead to any file the user may read.
enum class FinalLink { Followed, NotFollowed };

// What tells one version of a file from another: which file it is, its size and when its content and
// its inode last changed, to the nanosecond.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // How long another program's write into the file may go on after it began, when it stamped the
    // file's times: a write stamps them as it begins, and its bytes may arrive for a while after (its
    // pages coming slowly from a mapped file, say, or written in parts).
    static constexpr std::chrono::milliseconds settleTime{100};

    static FileVersion of(const struct stat &status);
    bool operator==(const FileVersion &other) const;

    // Whether this version, seen by a read that began at `readBegan` (CLOCK_REALTIME, the clock of
    // file times), speaks for the bytes that read got: no write it stamped can still be going on then,
    // and any change to the file after it gives the file another version. Both hold for a file whose
    // inode changed after its content (as a save renames its new file into place): a write still
    // going on, or a later one, stamps a modification time no earlier than that change. Else they
    // hold once its last change lies settleTime and one tick of the file system's clock before the
    // read, so that a later change cannot stamp the same times. A version stamped later than that,
    // or ahead of the clock, may be followed by another of the same times: it speaks for nothing.
    bool settledAt(const timespec &readBegan) const;
};

// A whole file read into memory through one descriptor, so that the bytes and the version checked
// around them belong to the same file.
struct FileSnapshot {
    enum class Outcome {
        Read,
        Missing,    // nothing at the path
        NotRegular, // a folder, a FIFO, a socket, a device...: never opened for blocking reads
        LinkLoop,   // symbolic links that lead to each other and never to a file
        TooLarge,   // above maximumSize: never read
        Unreadable, // error holds errno
        Changed,    // another program changed the file while it was read
    };

    // No errand file comes near this; a larger file would only be a stress on memory.
    static constexpr qint64 maximumSize = qint64(1) << 30;

    // Reads the file at `path` (the system's bytes), following symbolic links, into `buffer`. The
    // version is compared before and after the read; a change there gives Changed and no bytes.
    static FileSnapshot take(const QByteArray &path, ReadBuffer &buffer);
    // Opens the file at `path` as take() does, for the caller to read in pieces: Read with the file
    // open, its version and no bytes, or why it cannot be read. A link not followed is NotRegular.
    static FileSnapshot open(const QByteArray &path, FinalLink finalLink = FinalLink::Followed);
    // Whether the version read speaks for the bytes read (FileVersion::settledAt).
    bool settled() const { return outcome == Outcome::Read && version.settledAt(readBegan); }
    // For an opened file: Read while it is of the version it had when opened, else Changed (or
    // Unreadable when the system cannot tell).
    Outcome outcomeNow() const;
    // The same for its content alone: its size and modification time. The inode's change time also
    // moves when a link to it is made or removed, as when another program renames a new file over
    // this one, which stays open and intact.
    Outcome contentOutcomeNow() const;
    // For an opened file: reads `size` bytes at `offset` into `data`. Read, Changed when the file ends
    // first, or Unreadable.
    Outcome readPiece(char *data, qsizetype size, qint64 offset) const;

    // Whether `path` still holds exactly what this snapshot read: the same file, of the same version,
    // with the same bytes, read again piece by piece (a program that rewrites a file in place stamps
    // its times when its write starts, so a read during that write can pass the version check); or,
    // for a snapshot of a missing file, that it is still missing.
    bool stillHolds(const QByteArray &path) const;
    // Whether `path` is still the file read, of the same version: stillHolds() without reading the
    // bytes again, for a snapshot whose version speaks for them (settled()).
    bool stillOfItsVersion(const QByteArray &path) const;

    Outcome outcome = Outcome::Missing;
    QByteArray bytes; // the whole file when outcome is Read
    FileVersion version;
    timespec readBegan{}; // just before the file was opened, on the clock of file times
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    int error = 0;
    FileDescriptor file; // the file read, open for reading as long as the snapshot lives (Read only)
};
