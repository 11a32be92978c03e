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

    // The same, for bytes that arrive in one buffer growing at its end: each call checks what arrived
    // since the last (up to whole blocks unless `last`) and appends the positions of `byte` there. A
    // file is checked while it is read, each part while it is still in the cache.
    void addBytes(QByteArrayView buffer, bool last, char byte, std::vector<qsizetype> *positions);
    // The answer, after the last addBytes.
    Content content() const;

    struct Progress {
        bool invalid = false;
        bool sawNonAscii = false;
    };

private:
    qsizetype checked_ = 0;
    Progress progress_;
};
