#pragma once

#include <QByteArrayView>
#include <vector>

// Tells whether bytes are plain ASCII, valid UTF-8 with other characters, or not UTF-8 at all. The
// errand file's encoding is decided by this over the whole file on every open, so it runs at memory
// speed (64 bytes a step with AVX-512, 32 with AVX2, where the processor has them).
class Utf8Classifier {
public:
    enum class Content { Ascii, Utf8, Invalid };

    static Content classify(QByteArrayView bytes) { return classify(bytes, 0, nullptr); }

    // The same, and the positions of every `byte` in the bytes, found in the same pass.
    static Content classify(QByteArrayView bytes, char byte, std::vector<qsizetype> *positions);

    // The same answer one byte at a time; the reference the fast path is checked against.
    static Content classifyPortable(QByteArrayView bytes);
};
