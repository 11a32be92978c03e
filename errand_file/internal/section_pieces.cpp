#include "errand_file/internal/section_pieces.h"

#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <variant>

namespace {

using Outcome = FileSnapshot::Outcome;

// CR, LF, blanks, "[", ";" and "=" are never part of a character in UTF-8 or CP932 but themselves,
// except "[" as the second byte of a CP932 character, which follows its first byte and so is never
// taken for the start of a header below.
bool isLineBreak(char byte)
{
    return byte == '\r' || byte == '\n';
}

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// The first line break, or -1. A line may be as long as the file, so the search is the C library's.
qsizetype firstLineBreak(QByteArrayView bytes)
{
    const qsizetype lf = bytes.indexOf('\n');
    const qsizetype cr = bytes.first(lf < 0 ? bytes.size() : lf).indexOf('\r');
    return cr >= 0 ? cr : lf;
}

// After the last line break, or 0 when there is none.
qsizetype afterLastLineBreak(QByteArrayView held)
{
    const auto *data = held.data();
    const void *lf = ::memrchr(data, '\n', size_t(held.size()));
    const qsizetype after = lf == nullptr ? 0 : static_cast<const char *>(lf) - data + 1;
    const void *cr = ::memrchr(data + after, '\r', size_t(held.size() - after));
    return cr == nullptr ? after : static_cast<const char *>(cr) - data + 1;
}

// After the first line ("\r\n" whole when both are there), or 0 when it has not ended.
qsizetype afterFirstLine(QByteArrayView held)
{
    const qsizetype at = firstLineBreak(held);
    if (at < 0)
        return 0;
    return held.sliced(at).startsWith("\r\n") ? at + 2 : at + 1;
}

// At the start of the last line, but the first, that starts a section: a "[" with only blanks before
// it on its line. 0 when there is none.
qsizetype beforeLastHeader(QByteArrayView held)
{
    for (qsizetype bracket = held.lastIndexOf('['); bracket > 0; bracket = held.first(bracket).lastIndexOf('[')) {
        qsizetype lineBegin = bracket;
        while (lineBegin > 0 && isBlank(held[lineBegin - 1]))
            --lineBegin;
        if (lineBegin > 0 && isLineBreak(held[lineBegin - 1]))
            return lineBegin;
    }
    return 0;
}

// Whether a line that begins with `line` (from its first non-blank character, no line break in it)
// may be the line of `key` (IniDocument::foldedName), judged from its name: the text before the first
// "=", blanks around it dropped, or what there is of it when no "=" has come yet.
bool mayBeTheKeysLine(QByteArrayView line, const TextEncoding &encoding, const QString &key)
{
    if (line.startsWith(';')) // a comment
        return false;
    const qsizetype equals = line.indexOf('=');
    QByteArrayView name = equals < 0 ? line : line.first(equals);
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    // No character takes more than four bytes: a longer name is another, however it goes on.
    if (name.size() > 4 * key.size())
        return false;
    return equals < 0 || IniDocument::foldedName(encoding.decode(name)) == key;
}

// The second walk of readSectionPieces(): the file's bytes in pieces of whole sections, each from its
// header on. The bytes read and not yet visited are held at the front of the buffer, and begin a line.
// When they fill it with one section (or with lines of none), the walk keeps of them what the visitor
// reads (makeRoom()) and passes over the rest; only a line that the visitor may read makes it grow.
class SectionWalk {
public:
    SectionWalk(const FileSnapshot &file, ReadBuffer &buffer, TextEncoding encoding, const SectionInterest &interest,
                const std::function<bool(const IniDocument &)> &visit)
        : file_(file), buffer_(buffer), encoding_(std::move(encoding)), interest_(interest), visit_(visit),
          room_(buffer.pieceSize()), data_(buffer.room(room_))
    {
    }

    Outcome run()
    {
        const qint64 size = file_.version.size;
        for (;;) {
            const qsizetype count = qsizetype(std::min<qint64>(room_ - held_, size - readUpTo_));
            if (const Outcome outcome = file_.readPiece(data_ + held_, count, readUpTo_); outcome != Outcome::Read)
                return outcome;
            readUpTo_ += count;
            held_ += passingOverLine_ ? passOverLineIn(count) : count;
            if (readUpTo_ == size) {
                visit(held_);
                return Outcome::Read;
            }
            if (held_ < room_)
                continue;
            if (const qsizetype piece = encoding_.isUtf16() ? 0 : beforeLastHeader(held()); piece > 0) {
                if (!visit(piece))
                    return Outcome::Read;
                drop(0, piece);
            } else if (!makeRoom()) {
                return Outcome::Read;
            }
        }
    }

private:
    QByteArrayView held() const { return QByteArrayView(data_, held_); }

    // Calls the visitor with the first `size` held bytes, if any: whether it reads on.
    bool visit(qsizetype size)
    {
        if (size == 0)
            return true;
        // The document shares the buffer's bytes, and is gone before the buffer takes more.
        const IniDocument piece(QByteArray::fromRawData(data_, size), encoding_, atFileStart_);
        atFileStart_ = false;
        return visit_(piece);
    }

    void drop(qsizetype begin, qsizetype end)
    {
        std::memmove(data_ + begin, data_ + end, size_t(held_ - end));
        held_ -= end - begin;
        if (begin == 0)
            atFileStart_ = false;
    }

    void grow()
    {
        room_ *= 2; // the buffer keeps the room it took
        data_ = buffer_.grown(room_);
    }

    // Drops the `count` bytes just read, up to the line break that ends the line passed over: returns
    // how many are left.
    qsizetype passOverLineIn(qsizetype count)
    {
        const qsizetype lineBreak = firstLineBreak(QByteArrayView(data_ + held_, count));
        if (lineBreak < 0)
            return 0;
        passingOverLine_ = false;
        std::memmove(data_ + held_, data_ + held_ + lineBreak, size_t(count - lineBreak));
        return count - lineBreak;
    }

    // The held bytes fill the room, and no section begins in them after their first line. Keeps of them
    // what the visitor reads, or grows the room for a line it may read. Returns whether the walk goes
    // on.
    bool makeRoom()
    {
        if (encoding_.isUtf16()) { // its line breaks are two bytes: read whole, as one piece
            grow();
            return true;
        }
        const qsizetype wholeLines = afterLastLineBreak(held());
        if (wholeLines == 0) {
            passOverLongLine(0);
            return true;
        }
        const IniDocument lines(QByteArray::fromRawData(data_, wholeLines), encoding_, atFileStart_);
        const QList<IniDocument::SectionValue> section = lines.sectionValues(interest_.key);
        if (section.isEmpty() || !interest_.wants(section.front().section, true)) {
            // Lines of no section, or of one the visitor does not read: without its header, its lines
            // are lines of no section too.
            drop(0, wholeLines);
            return true;
        }
        if (section.front().value) {
            // The section's line of the key is here: the visitor reads the section from these lines,
            // and the rest of it is passed over.
            const bool readOn = visit(wholeLines);
            drop(0, wholeLines);
            return readOn;
        }
        // None of the lines after the header is the key's.
        const qsizetype header = afterFirstLine(held());
        if (header < wholeLines && beginsTheKeysLine(held().sliced(wholeLines)))
            grow(); // the key's long line comes next: room for it, keeping the lines before it
        else if (header < wholeLines)
            drop(header, wholeLines);
        else if (header > room_ / 2)
            grow(); // a long header the visitor reads: room for more than it
        else
            passOverLongLine(header);
        return true;
    }

    // Whether `line`, the start of a line in a section the visitor reads, may be the key's line: blanks
    // alone tell nothing yet.
    bool beginsTheKeysLine(QByteArrayView line) const
    {
        const auto text = std::find_if_not(line.begin(), line.end(), isBlank);
        return text != line.end() && mayBeTheKeysLine(line.sliced(text - line.begin()), encoding_, interest_.key);
    }

    // The line that begins at `begin` runs on to the end of the held bytes: passes over what the
    // visitor does not read of it, or grows the room for it. At 0, it is the first line held (a header,
    // or a line of no section); after it, a line in a section the visitor reads, which has not shown
    // its line of the key yet.
    void passOverLongLine(qsizetype begin)
    {
        const qsizetype content = begin == 0 && atFileStart_ ? encoding_.byteOrderMark().size() : 0;
        const QByteArrayView line = held().sliced(std::min(begin + content, held_));
        const auto text = std::find_if_not(line.begin(), line.end(), isBlank);
        if (text == line.end()) {
            // Blanks before the line's first character (or the file's byte order mark alone) tell
            // nothing yet, and blanks at a line's start never matter.
            if (line.isEmpty())
                grow();
            else
                drop(held_ - line.size(), held_);
            return;
        }
        bool reads = false;
        if (begin == 0 && *text == '[') {
            const IniDocument headerLine(QByteArray::fromRawData(data_, held_), encoding_, atFileStart_);
            const bool wholeName = encoding_.decode(line).contains(u']');
            reads = interest_.wants(headerLine.sectionValues(interest_.key).front().section, wholeName);
        } else if (begin > 0) {
            reads = beginsTheKeysLine(line);
        }
        if (reads) {
            grow();
            return;
        }
        // Passing over a header passes over its section.
        drop(begin, held_);
        passingOverLine_ = true;
    }

    const FileSnapshot &file_;
    ReadBuffer &buffer_;
    const TextEncoding encoding_;
    const SectionInterest &interest_;
    const std::function<bool(const IniDocument &)> &visit_;
    qsizetype room_;
    char *data_;
    qint64 readUpTo_ = 0;
    qsizetype held_ = 0;
    bool atFileStart_ = true;      // the held bytes begin at the file's start (byte order mark and all)
    bool passingOverLine_ = false; // the bytes read next are dropped up to the next line break
};

} // namespace

namespace {

// The encoding of the opened `file`, decided from all its bytes (unless a byte order mark decides it
// at once), which take pieces cut anywhere; or why they could not be read.
std::variant<TextEncoding, Outcome> detectedEncoding(const FileSnapshot &file, ReadBuffer &buffer)
{
    TextEncoding::Detection detection;
    char *const data = buffer.room(buffer.pieceSize());
    for (qint64 at = 0; at < file.version.size && !detection.decided();) {
        const qsizetype count = qsizetype(std::min<qint64>(buffer.pieceSize(), file.version.size - at));
        if (const Outcome outcome = file.readPiece(data, count, at); outcome != Outcome::Read)
            return outcome;
        detection.add(QByteArrayView(data, count));
        at += count;
    }
    return detection.result();
}

} // namespace

FileSnapshot::Outcome readSectionPieces(const QByteArray &path, ReadBuffer &buffer, const SectionInterest &interest,
                                        const std::function<bool(const IniDocument &)> &visit, FinalLink finalLink)
{
    const FileSnapshot file = FileSnapshot::open(path, finalLink);
    if (file.outcome != Outcome::Read)
        return file.outcome;

    KnownEncoding &known = buffer.knownEncoding();
    std::optional<TextEncoding> encoding = known.of(file.version);
    if (!encoding) {
        std::variant<TextEncoding, Outcome> detected = detectedEncoding(file, buffer);
        if (const Outcome *outcome = std::get_if<Outcome>(&detected))
            return *outcome;
        encoding = std::get<TextEncoding>(std::move(detected));
    }

    Outcome outcome = SectionWalk(file, buffer, *encoding, interest, visit).run();
    if (outcome == Outcome::Read)
        outcome = file.contentOutcomeNow();
    if (outcome == Outcome::Read && file.settled())
        known.remember(file.version, *encoding);
    return outcome;
}
