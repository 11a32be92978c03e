#pragma once

#include "errand_file/internal/known_encoding.h"

#include <QByteArray>

// What reads of the errand file keep from one read to the next: the memory they go into, and the
// encoding of the file's version last read or saved (KnownEncoding). Reading the file again costs no
// new allocation as long as nothing holds on to the bytes of the previous read (a document still alive
// shares them, and the next read then takes new memory, leaving those bytes to their holder), and a
// file read before and unchanged since is read once, without deciding its encoding again. Whoever reads
// the file over and over owns one for as long as it does; nothing else keeps one.
//
// Lookups read the file a piece at a time (section_pieces.h), so they keep it at the piece size; a save
// reads the whole file, and the buffer then keeps the file's size for the saves after it.
class ReadBuffer {
public:
    static constexpr qsizetype defaultPieceSize = 128 * 1024;

    explicit ReadBuffer(qsizetype pieceSize = defaultPieceSize) : pieceSize_(pieceSize) {}

    // How much a lookup reads at a time.
    qsizetype pieceSize() const { return pieceSize_; }

    // `size` bytes to read into, their content undefined; the same memory as last time when it can be.
    char *room(qsizetype size)
    {
        // Memory that a previous read's holder still shares is left to it rather than copied.
        if (!bytes_.isDetached())
            bytes_ = QByteArray();
        bytes_.resize(size);
        return bytes_.data();
    }
    // The room made `size` bytes long, keeping what it holds.
    char *grown(qsizetype size)
    {
        bytes_.resize(size);
        return bytes_.data();
    }
    // What was read into the room, shared with the buffer (no copy).
    QByteArray bytes() const { return bytes_; }

    KnownEncoding &knownEncoding() { return knownEncoding_; }

private:
    qsizetype pieceSize_;
    QByteArray bytes_;
    KnownEncoding knownEncoding_;
};
