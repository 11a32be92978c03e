#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file into memory, telling a file that is not there from one that cannot be read.
class FileReader {
public:
    enum class Outcome { Read, Missing, Unreadable };
    struct Result {
        Outcome outcome;
        QByteArray bytes; // the whole file when outcome is Read, else empty
    };

    // Missing: nothing exists at the path. Unreadable: something exists (maybe a folder) but its bytes
    // cannot all be read. Symbolic links are followed.
    static Result read(const QString &path);
};
