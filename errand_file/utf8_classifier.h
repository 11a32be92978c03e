#pragma once

#include <QByteArrayView>

// Tells whether bytes are plain ASCII, valid UTF-8 with other characters, or not UTF-8 at all. The
// errand file's encoding is decided by this over the whole file on every open, so it runs at memory
// speed (16 bytes a step with SSSE3 where the processor has it).
class Utf8Classifier {
public:
    enum class Content { Ascii, Utf8, Invalid };

    static Content classify(QByteArrayView bytes);

    // The same answer one byte at a time; the reference the fast path is checked against.
    static Content classifyPortable(QByteArrayView bytes);
};
