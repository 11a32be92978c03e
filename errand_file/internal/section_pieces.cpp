#include "errand_file/internal/section_pieces.h"

#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/text_encoding.h"

#include <algorithm>
#include <cstring>

namespace {

using Outcome = FileSnapshot::Outcome;

bool isLineBreak(char byte)
{
    return byte == '\r' || byte == '\n';
}

// Where the held bytes may end a piece: a position after which the rest goes to the next piece, or 0
// when there is none.
using Cut = qsizetype (*)(QByteArrayView held);

// After the last line break. CR and LF are never part of a character in UTF-8 or CP932, so no
// character spans the cut.
qsizetype afterLastLineBreak(QByteArrayView held)
{
    for (qsizetype at = held.size(); at > 0; --at)
        if (isLineBreak(held[at - 1]))
            return at;
    return 0;
}

// At the start of the last line, but the first, that starts a section: a "[" with only blanks before
// it on its line. (A "[" that is the second byte of a CP932 character follows its first byte, never a
// blank or a line break, so it is never taken for one.)
qsizetype beforeLastHeader(QByteArrayView held)
{
    for (qsizetype bracket = held.lastIndexOf('['); bracket > 0; bracket = held.first(bracket).lastIndexOf('[')) {
        qsizetype lineBegin = bracket;
        while (lineBegin > 0 && (held[lineBegin - 1] == ' ' || held[lineBegin - 1] == '\t'))
            --lineBegin;
        if (lineBegin > 0 && isLineBreak(held[lineBegin - 1]))
            return lineBegin;
    }
    return 0;
}

qsizetype nowhere(QByteArrayView)
{
    return 0;
}

// Calls visit with the file's bytes in pieces that end where `cut` says, until it returns false.
Outcome walkPieces(const FileSnapshot &file, ReadBuffer &buffer, Cut cut,
                   const std::function<bool(QByteArrayView)> &visit)
{
    const qint64 size = file.version.size;
    qint64 readUpTo = 0;
    qsizetype held = 0; // read and not yet visited, at the front of the buffer
    qsizetype room = buffer.pieceSize();
    char *data = buffer.room(room);
    for (;;) {
        const qsizetype count = qsizetype(std::min<qint64>(room - held, size - readUpTo));
        if (const Outcome outcome = file.readPiece(data + held, count, readUpTo); outcome != Outcome::Read)
            return outcome;
        readUpTo += count;
        held += count;
        const bool atEnd = readUpTo == size;
        if (held == 0)
            return Outcome::Read;
        const qsizetype piece = atEnd ? held : cut(QByteArrayView(data, held));
        if (piece == 0) {
            room *= 2; // nowhere to cut: a longer piece, and the buffer keeps the room it took
            data = buffer.grown(room);
            continue;
        }
        if (!visit(QByteArrayView(data, piece)))
            return Outcome::Read;
        std::memmove(data, data + piece, size_t(held - piece));
        held -= piece;
    }
}

} // namespace

FileSnapshot::Outcome readSectionPieces(const QByteArray &path, ReadBuffer &buffer,
                                        const std::function<bool(const IniDocument &)> &visit, FinalLink finalLink)
{
    const FileSnapshot file = FileSnapshot::open(path, finalLink);
    if (file.outcome != Outcome::Read)
        return file.outcome;

    TextEncoding::Detection detection;
    Outcome outcome = walkPieces(file, buffer, afterLastLineBreak, [&](QByteArrayView piece) {
        detection.add(piece);
        return !detection.decided();
    });
    if (outcome != Outcome::Read)
        return outcome;
    const TextEncoding encoding = detection.result();

    bool atFileStart = true;
    outcome = walkPieces(file, buffer, encoding.isUtf16() ? nowhere : beforeLastHeader, [&](QByteArrayView piece) {
        // The document shares the buffer's bytes, and is gone before the buffer takes the next piece.
        const IniDocument document(QByteArray::fromRawData(piece.data(), piece.size()), encoding, atFileStart);
        atFileStart = false;
        return visit(document);
    });
    return outcome == Outcome::Read ? file.contentOutcomeNow() : outcome;
}
