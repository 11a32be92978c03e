#pragma once

#include <QByteArray>

// The memory that reads of the errand file go into, kept from one read to the next: reading the file
// again costs no new allocation as long as the file has not outgrown it and nothing holds on to the
// bytes of the previous read (a document still alive shares them, and the next read then takes new
// memory, leaving those bytes to their holder). Whoever reads the file over and over owns one for as
// long as it does; nothing else keeps one.
class ReadBuffer {
public:
    // `size` bytes to read into, their content undefined; the same memory as last time when it can be.
    char *room(qsizetype size)
    {
        // Memory that a previous read's holder still shares is left to it rather than copied.
        if (!bytes_.isDetached())
            bytes_ = QByteArray();
        bytes_.resize(size);
        return bytes_.data();
    }
    // What was read into the room, shared with the buffer (no copy).
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};
