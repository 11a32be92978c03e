#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reads a whole file into memory, telling a file that is not there from one that cannot be read.
class FileReader {
public:
    enum class Outcome { Read, Missing, Unreadable };
    struct Result {
        Outcome outcome;
        QByteArray bytes; // the whole file when outcome is Read, else empty
    };

    // Called after each part of the file is read, with all bytes read so far and the size the file had
    // when it was opened.
    using PartObserver = std::function<void(QByteArrayView bytesSoFar, qsizetype fileSize)>;

    // Missing: nothing exists at the path. Unreadable: something exists (maybe a folder) but its bytes
    // cannot all be read. Symbolic links are followed. The file is read in parts of a size that stays
    // in the processor's cache, so that an observer can look at each part while it is there.
    static Result read(const QString &path, const PartObserver &observer = {});
};
