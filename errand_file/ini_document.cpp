#include "errand_file/ini_document.h"

#include "errand_file/cp932_codec.h"
#include "errand_file/utf8_classifier.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

char16_t foldAsciiCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool equalIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAsciiCase(a[i].unicode()) != foldAsciiCase(b[i].unicode()))
            return false;
    }
    return true;
}

// Names are hashed over their ASCII characters only (folded), so that the hash of a name's bytes in
// any encoding equals the hash of its decoded text: no non-ASCII character decodes to ASCII. The
// characters are packed eight to a word and each word mixed in, which keeps hashing a date key cheap.
class NameHasher {
public:
    void add(char16_t asciiCharacter)
    {
        word_ = (word_ << 8) | foldAsciiCase(asciiCharacter);
        if (++count_ % 8 == 0)
            mix();
    }
    // Adds the first `count` (at most eight) of the ASCII bytes in `bytes`, read as a little-endian
    // word: the same as adding them one by one, when the name so far is a whole number of words.
    void addWord(quint64 bytes, int count)
    {
        Q_ASSERT(count_ % 8 == 0 && count >= 0 && count <= 8);
        if (count == 0)
            return;
        // A byte at or above 80 after the first `count` may carry into the bytes after it, never into
        // the ones kept.
        constexpr quint64 ones = 0x0101010101010101ull;
        const quint64 upperCase = (bytes + 0x3F * ones) & ~(bytes + 0x25 * ones) & (0x80 * ones);
        word_ = qbswap(bytes | upperCase >> 2) >> (8 * (8 - count));
        count_ += quint32(count);
        if (count == 8)
            mix();
    }
    quint32 result()
    {
        mix();
        return quint32(hash_ >> 32) ^ quint32(count_);
    }

private:
    void mix()
    {
        hash_ = (hash_ ^ word_) * 0x9E3779B97F4A7C15ull;
        hash_ ^= hash_ >> 29;
        word_ = 0;
    }
    quint64 hash_ = 0;
    quint64 word_ = 0;
    quint32 count_ = 0;
};

// 80 in each byte of `word` that equals `c`, 00 in the others.
quint64 bytesEqual(quint64 word, unsigned char c)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7Full;
    const quint64 difference = word ^ (0x0101010101010101ull * c);
    return ~(((difference & low7) + low7) | difference | low7);
}

} // namespace

IniDocument::IniDocument(QByteArray fileBytes) : IniDocument(Loader().finish(std::move(fileBytes))) {}

IniDocument::IniDocument(QByteArray fileBytes, Loader &&loaded)
    : bytes_(std::move(fileBytes)), encoding_(loaded.encoding(bytes_)), unitWidth_(encoding_.unitWidth())
{
    contentBegin_ = encoding_.byteOrderMark().size();
    contentEnd_ = contentBegin_ + (bytes_.size() - contentBegin_) / unitWidth_ * unitWidth_;
    findLineBreak();
    if (loaded.streamed_ && !loaded.unusualHeader_) {
        sections_ = std::move(loaded.sections_);
        sectionHashes_ = std::move(loaded.sectionHashes_);
    } else {
        brackets_ = std::move(loaded.brackets_);
        parseSections();
        brackets_ = {};
    }
    indexSections();
}

void IniDocument::Loader::arrived(QByteArrayView bytesSoFar, qsizetype fileSize)
{
    const bool first = !started_;
    read(bytesSoFar, false);
    if (first && started_ && !bytesSoFar.isEmpty()) {
        // Room for as many headers as the first part promises, so that the lists are not copied over
        // and over as they grow.
        const size_t expected = (brackets_.size() + 1) * size_t(fileSize / bytesSoFar.size() + 1) * 9 / 8;
        brackets_.reserve(expected);
        sections_.reserve(expected);
        sectionHashes_.reserve(expected);
    }
}

IniDocument IniDocument::Loader::finish(QByteArray fileBytes)
{
    read(fileBytes, true);
    return IniDocument(std::move(fileBytes), std::move(*this));
}

TextEncoding IniDocument::Loader::encoding(QByteArrayView fileBytes) const
{
    if (const std::optional<TextEncoding> marked = TextEncoding::byByteOrderMark(fileBytes))
        return *marked;
    return TextEncoding::byContent(fileBytes, classifier_.content());
}

// Checks what arrived since the last call for UTF-8, collects its "[" positions and reads the plain
// headers among them; a header that runs past what has arrived waits for the next call.
void IniDocument::Loader::read(QByteArrayView bytes, bool complete)
{
    if (!started_) {
        if (!complete && bytes.size() < 3)
            return; // the byte order mark decides first
        started_ = true;
        const std::optional<TextEncoding> marked = TextEncoding::byByteOrderMark(bytes);
        streamed_ = !(marked && marked->isUtf16());
        contentBegin_ = marked ? marked->byteOrderMark().size() : 0;
        searchFrom_ = contentBegin_;
    }
    if (!streamed_)
        return;
    classifier_.addBytes(bytes, complete, '[', &brackets_);
    for (; nextBracket_ < brackets_.size() && !unusualHeader_; ++nextBracket_) {
        const qsizetype bracket = brackets_[nextBracket_];
        if (bracket < searchFrom_)
            continue;
        // Read straight into its place in the list: copying it there from a local that had just been
        // written in parts had to wait for those writes, at every header.
        Section &section = sections_.emplace_back();
        quint32 hash = 0;
        const HeaderKind kind = readPlainHeader(bytes, contentBegin_, bracket, complete, section, hash);
        if (kind != HeaderKind::Plain)
            sections_.pop_back();
        switch (kind) {
        case HeaderKind::Incomplete:
            return;
        case HeaderKind::Plain:
            sectionHashes_.push_back(hash);
            // Its line break holds no "[".
            searchFrom_ = section.header.end;
            break;
        case HeaderKind::Unusual:
            // Read again the general way once the encoding is known.
            unusualHeader_ = true;
            break;
        case HeaderKind::NotAHeader:
            break;
        }
    }
}

inline char16_t IniDocument::unitAt(qsizetype position) const
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes_.constData()) + position;
    if (unitWidth_ == 1)
        return data[0];
    if (encoding_.kind() == TextEncoding::Kind::Utf16Le)
        return char16_t(data[0] | (data[1] << 8));
    return char16_t((data[0] << 8) | data[1]);
}

// Position of the first unit equal to `ascii` in [from, to), or `to`. All searches go through memchr,
// which is what makes the one pass over a large file fast. In CP932 the characters looked for here
// (below 40) never occur as the second byte of a two-byte character; "]" can, and has its own search.
qsizetype IniDocument::findUnit(qsizetype from, qsizetype to, char16_t ascii) const
{
    const char *data = bytes_.constData();
    if (unitWidth_ == 1) {
        const void *hit = std::memchr(data + from, ascii, size_t(to - from));
        return hit ? static_cast<const char *>(hit) - data : to;
    }
    // In UTF-16 the ASCII character's byte is the first (LE) or second (BE) of its unit, and the other
    // byte is zero.
    const qsizetype characterByte = encoding_.kind() == TextEncoding::Kind::Utf16Le ? 0 : 1;
    qsizetype searchFrom = from + characterByte;
    while (searchFrom < to) {
        const void *hit = std::memchr(data + searchFrom, ascii, size_t(to - searchFrom));
        if (!hit)
            return to;
        const qsizetype unit = static_cast<const char *>(hit) - data - characterByte;
        if (((unit - contentBegin_) & 1) == 0 && data[unit + 1 - characterByte] == 0)
            return unit;
        searchFrom = unit + characterByte + 1;
    }
    return to;
}

qsizetype IniDocument::findClosingBracket(qsizetype from, qsizetype to) const
{
    if (encoding_.kind() != TextEncoding::Kind::Cp932)
        return findUnit(from, to, u']');
    const auto *data = reinterpret_cast<const unsigned char *>(bytes_.constData());
    qsizetype position = from;
    while (position < to && data[position] != ']') {
        const bool twoBytes =
            Cp932Codec::isLeadByte(data[position]) && position + 1 < to && Cp932Codec::isTrailByte(data[position + 1]);
        position += twoBytes ? 2 : 1;
    }
    return position;
}

qsizetype IniDocument::skipBlanks(qsizetype from, qsizetype to) const
{
    while (from < to && isBlank(unitAt(from)))
        from += unitWidth_;
    return from;
}

qsizetype IniDocument::trimBlanksBefore(qsizetype from, qsizetype to) const
{
    while (to > from && isBlank(unitAt(to - unitWidth_)))
        to -= unitWidth_;
    return to;
}

// The line break that starts at `end` (none at the end of the content), as the line [end, next).
IniDocument::Line IniDocument::lineAt(qsizetype end, qsizetype limit) const
{
    qsizetype next = end;
    if (end < limit) {
        next = end + unitWidth_;
        if (unitAt(end) == u'\r' && next < limit && unitAt(next) == u'\n')
            next += unitWidth_;
    }
    return {end, end, next};
}

// Calls visit(line) for each line that starts in [begin, end) (end is the start of a line or the end
// of the content) until it returns false. The next line feed is remembered across lines, so that a
// file without any costs one search, not one per line.
template <typename Visit> void IniDocument::forEachLine(qsizetype begin, qsizetype end, Visit &&visit) const
{
    qsizetype nextLineFeed = -1;
    qsizetype position = begin;
    while (position < end) {
        if (nextLineFeed < position)
            nextLineFeed = findUnit(position, end, u'\n');
        const qsizetype lineEnd = findUnit(position, nextLineFeed, u'\r');
        const qsizetype next = lineAt(lineEnd, end).next;
        if (!visit(Line{position, lineEnd, next}))
            return;
        position = next;
    }
}

// Whether only blanks stand between the start of its line and `position`. In CP932 the byte before
// may be the first of a two-byte character but never a line break or a blank, which stay below 40.
bool IniDocument::startsItsLine(qsizetype position) const
{
    position = trimBlanksBefore(contentBegin_, position);
    if (position == contentBegin_)
        return true;
    const char16_t before = unitAt(position - unitWidth_);
    return before == u'\n' || before == u'\r';
}

// Sections are found by searching for "[" alone and keeping those that start their line, so the pass
// skips over the values at memchr's speed instead of stopping at every line.
void IniDocument::findLineBreak()
{
    const qsizetype firstLineFeed = findUnit(contentBegin_, contentEnd_, u'\n');
    const qsizetype firstBreak = findUnit(contentBegin_, firstLineFeed, u'\r');
    if (firstBreak < contentEnd_)
        lineBreak_ = bytes_.sliced(firstBreak, lineAt(firstBreak, contentEnd_).next - firstBreak);
    else
        lineBreak_ = *encoding_.encode(u"\r\n");
}

// The general way to find the sections, for UTF-16 and for files with headers other than the program
// writes: every "[" that only blanks separate from the start of its line.
void IniDocument::parseSections()
{
    // In one-byte encodings the "[" were found by the encoding's scan; in UTF-16 they are searched here.
    auto bracketAfter = [this, next = size_t(0)](qsizetype from) mutable {
        if (unitWidth_ == 2)
            return findUnit(from, contentEnd_, u'[');
        while (next < brackets_.size() && brackets_[next] < from)
            ++next;
        return next < brackets_.size() ? brackets_[next] : contentEnd_;
    };

    // The next line feed is remembered across headers, so that a file without any costs one search,
    // not one per header.
    qsizetype nextLineFeed = -1;
    qsizetype searchFrom = contentBegin_;
    for (;;) {
        const qsizetype bracket = bracketAfter(searchFrom);
        if (bracket >= contentEnd_)
            break;
        searchFrom = bracket + unitWidth_;
        if (unitWidth_ == 1) {
            Section plain;
            quint32 hash = 0;
            const HeaderKind kind =
                readPlainHeader(QByteArrayView(bytes_).first(contentEnd_), contentBegin_, bracket, true, plain, hash);
            if (kind == HeaderKind::NotAHeader)
                continue;
            if (kind == HeaderKind::Plain) {
                addSection(plain, hash);
                searchFrom = plain.header.end;
                continue;
            }
        }
        if (!startsItsLine(bracket))
            continue;
        if (nextLineFeed < bracket)
            nextLineFeed = findUnit(bracket, contentEnd_, u'\n');
        const qsizetype lineBegin = trimBlanksBefore(contentBegin_, bracket);
        const qsizetype lineEnd = findUnit(bracket, nextLineFeed, u'\r');
        const Line header{lineBegin, lineEnd, lineAt(lineEnd, contentEnd_).next};
        const qsizetype nameBegin = skipBlanks(bracket + unitWidth_, lineEnd);
        const Range name{nameBegin, trimBlanksBefore(nameBegin, findClosingBracket(nameBegin, lineEnd))};
        addSection({name, {header.begin, header.end}}, nameHash(name));
        searchFrom = header.next;
    }
}

void IniDocument::addSection(const Section &section, quint32 hash)
{
    sections_.push_back(section);
    sectionHashes_.push_back(hash);
}

// The header the program itself writes, in a one-byte encoding: "[" first on its line, then an ASCII
// name without blanks, "]" and the rest of the line. Read in one short loop that needs no encoding;
// an unusual header is left to the general way. Incomplete: the line runs past the bytes there are.
IniDocument::HeaderKind IniDocument::readPlainHeader(QByteArrayView bytes, qsizetype contentBegin, qsizetype bracket,
                                                     bool complete, Section &section, quint32 &hash)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    if (bracket > contentBegin) {
        const unsigned char before = data[bracket - 1];
        if (before == ' ' || before == '\t')
            return HeaderKind::Unusual;
        if (before != '\n' && before != '\r')
            return HeaderKind::NotAHeader;
    }
    NameHasher hasher;
    qsizetype position = bracket + 1;
    // Eight bytes a step while there are eight, up to the first byte that may end the name or make it
    // unusual: "]", a byte at or above 80, or one at or below the space (blanks and line breaks, and
    // the other control characters, which a name may hold). The byte loop below then decides, and reads
    // the last few bytes of the file.
    constexpr quint64 ones = 0x0101010101010101ull;
    for (; position + 8 <= size; position += 8) {
        const quint64 word = qFromLittleEndian<quint64>(data + position);
        // The subtraction borrows across bytes only after the first byte below 21, so the lowest
        // marked byte is exact.
        const quint64 controlOrSpace = (word - 0x21 * ones) & ~word;
        const quint64 stops = ((word | controlOrSpace) & 0x80 * ones) | bytesEqual(word, ']');
        if (stops != 0) {
            const int length = std::countr_zero(stops) / 8;
            hasher.addWord(word, length);
            position += length;
            break;
        }
        hasher.addWord(word, 8);
    }
    for (; position < size && data[position] != ']'; ++position) {
        const unsigned char c = data[position];
        if (c >= 0x80 || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return HeaderKind::Unusual;
        hasher.add(c);
    }
    if (position == size)
        return complete ? HeaderKind::Unusual : HeaderKind::Incomplete;
    const Range name{bracket + 1, position};
    while (position < size && data[position] != '\r' && data[position] != '\n')
        ++position;
    // The line's end, or a CR's LF, may be still to come.
    if (!complete && position + 1 >= size)
        return HeaderKind::Incomplete;
    section = Section{name, Range{bracket, position}};
    hash = hasher.result();
    return HeaderKind::Plain;
}

void IniDocument::indexSections()
{
    const size_t slotCount = std::bit_ceil(std::max<size_t>(16, sections_.size() * 2));
    sectionSlots_.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const quint32 hash = sectionHashes_[i];
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (sectionSlots_[slot] == 0) {
                sectionSlots_[slot] = qint32(i + 1);
                break;
            }
            const size_t earlier = size_t(sectionSlots_[slot] - 1);
            if (sectionHashes_[earlier] == hash && nameEquals(sections_[earlier].name, sections_[i].name))
                break;
        }
    }
}

bool IniDocument::isAscii(Range range) const
{
    if (unitWidth_ == 2) {
        for (qsizetype position = range.begin; position < range.end; position += 2) {
            if (unitAt(position) >= 0x80)
                return false;
        }
        return true;
    }
    // In UTF-8 and CP932 every non-ASCII character has a byte at or above 80.
    return std::all_of(bytes_.cbegin() + range.begin, bytes_.cbegin() + range.end,
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

QString IniDocument::decoded(Range range) const
{
    return encoding_.decode(QByteArrayView(bytes_).sliced(range.begin, range.end - range.begin));
}

quint32 IniDocument::nameHash(Range name) const
{
    NameHasher hasher;
    qsizetype position = name.begin;
    const bool cp932 = encoding_.kind() == TextEncoding::Kind::Cp932;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes_.constData());
    while (position < name.end) {
        const char16_t unit = unitAt(position);
        if (unit < 0x80)
            hasher.add(unit);
        // The second byte of a CP932 character may look like ASCII; it is part of the character.
        const bool twoBytes = cp932 && unit >= 0x80 && Cp932Codec::isLeadByte(data[position]) &&
                              position + 1 < name.end && Cp932Codec::isTrailByte(data[position + 1]);
        position += twoBytes ? 2 : unitWidth_;
    }
    return hasher.result();
}

namespace {

quint32 textHash(QStringView text)
{
    NameHasher hasher;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            hasher.add(c.unicode());
    }
    return hasher.result();
}

} // namespace

bool IniDocument::nameEquals(Range name, QStringView other) const
{
    if (!isAscii(name))
        return equalIgnoringAsciiCase(decoded(name), other);
    if ((name.end - name.begin) / unitWidth_ != other.size())
        return false;
    qsizetype position = name.begin;
    for (const QChar c : other) {
        if (foldAsciiCase(unitAt(position)) != foldAsciiCase(c.unicode()))
            return false;
        position += unitWidth_;
    }
    return true;
}

bool IniDocument::nameEquals(Range name, Range other) const
{
    return nameEquals(name, decoded(other));
}

std::optional<qsizetype> IniDocument::findSection(QStringView name) const
{
    const quint32 hash = textHash(name);
    const size_t mask = sectionSlots_.size() - 1;
    for (size_t slot = hash & mask; sectionSlots_[slot] != 0; slot = (slot + 1) & mask) {
        const qsizetype index = sectionSlots_[slot] - 1;
        if (sectionHashes_[size_t(index)] == hash && nameEquals(sections_[size_t(index)].name, name))
            return index;
    }
    return std::nullopt;
}

IniDocument::Line IniDocument::headerLine(size_t section) const
{
    const Range header = sections_[section].header;
    return {header.begin, header.end, lineAt(header.end, contentEnd_).next};
}

qsizetype IniDocument::bodyEnd(size_t section) const
{
    return section + 1 < sections_.size() ? sections_[section + 1].header.begin : contentEnd_;
}

// Calls visit(line, keyName, equalsSign) for each key line of the section until it returns false.
template <typename Visit> void IniDocument::forEachKeyLine(size_t section, Visit &&visit) const
{
    forEachLine(headerLine(section).next, bodyEnd(section), [&](const Line &line) {
        const qsizetype first = skipBlanks(line.begin, line.end);
        if (first == line.end || unitAt(first) == u';')
            return true;
        const qsizetype equals = findUnit(first, line.end, u'=');
        if (equals == line.end)
            return true;
        return visit(line, Range{first, trimBlanksBefore(first, equals)}, equals);
    });
}

IniDocument::KeySearch IniDocument::findKey(size_t section, QStringView key) const
{
    KeySearch search;
    forEachKeyLine(section, [&](const Line &line, Range name, qsizetype equals) {
        search.lastKeyLine = line;
        if (!nameEquals(name, key))
            return true;
        search.matchingLine = line;
        search.valueBegin = equals + unitWidth_;
        return false;
    });
    return search;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const std::optional<qsizetype> index = findSection(section);
    if (!index)
        return std::nullopt;
    const KeySearch search = findKey(size_t(*index), key);
    if (!search.matchingLine)
        return std::nullopt;
    return unwrapped(decoded(Range{search.valueBegin, search.matchingLine->end}));
}

QStringList IniDocument::sectionNames() const
{
    // The sections in the index are the first of their names.
    std::vector<bool> isFirstOfItsName(sections_.size());
    for (const qint32 slot : sectionSlots_) {
        if (slot != 0)
            isFirstOfItsName[size_t(slot - 1)] = true;
    }
    QStringList names;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (isFirstOfItsName[i])
            names.append(decoded(sections_[i].name));
    }
    return names;
}

QStringList IniDocument::keyNames(QStringView sectionName) const
{
    QStringList names;
    if (const std::optional<qsizetype> index = findSection(sectionName)) {
        forEachKeyLine(size_t(*index), [&](const Line &, Range name, qsizetype) {
            names.append(decoded(name));
            return true;
        });
    }
    return names;
}

QString IniDocument::unwrapped(QStringView rawValue)
{
    qsizetype begin = 0;
    qsizetype end = rawValue.size();
    while (begin < end && isBlank(rawValue[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(rawValue[end - 1].unicode()))
        --end;
    if (end - begin >= 2 && rawValue[begin] == rawValue[end - 1] &&
        (rawValue[begin] == u'"' || rawValue[begin] == u'\'')) {
        ++begin;
        --end;
    }
    return rawValue.sliced(begin, end - begin).toString();
}

std::optional<FileSplice> IniDocument::spliceFor(QStringView section, QStringView key, QStringView value) const
{
    const QString keyLine = key.toString() + u'=' + value.toString();
    if (const std::optional<qsizetype> index = findSection(section)) {
        const KeySearch search = findKey(size_t(*index), key);
        if (search.matchingLine) {
            const std::optional<QByteArray> encoded = encoding_.encode(value);
            if (!encoded)
                return std::nullopt;
            return FileSplice{bytes_, search.valueBegin, search.matchingLine->end - search.valueBegin, *encoded};
        }
        const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
        if (!encoded)
            return std::nullopt;
        const Line after = search.lastKeyLine.value_or(headerLine(size_t(*index)));
        if (after.hasBreak())
            return FileSplice{bytes_, after.next, 0, *encoded + lineBreak_};
        return FileSplice{bytes_, after.end, 0, lineBreak_ + *encoded};
    }

    const std::optional<QByteArray> header = encoding_.encode(QString(u'[' + section.toString() + u']'));
    const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
    if (!header || !encoded)
        return std::nullopt;
    QByteArray inserted;
    const bool lastLineIsOpen = contentEnd_ > contentBegin_ && unitAt(contentEnd_ - unitWidth_) != u'\n' &&
                                unitAt(contentEnd_ - unitWidth_) != u'\r';
    if (lastLineIsOpen)
        inserted += lineBreak_;
    inserted += *header + lineBreak_ + *encoded + lineBreak_;
    return FileSplice{bytes_, contentEnd_, 0, inserted};
}

// A CP932 file is one that is not valid UTF-8 with non-ASCII content; an edit must not make it one,
// or every other value would read differently. The edit's ends touch ASCII bytes only (a line break,
// "=" or the end of the file), so the file is valid UTF-8 exactly when each of its three pieces is.
bool IniDocument::wouldReadAsUtf8(const FileSplice &splice) const
{
    if (encoding_.kind() != TextEncoding::Kind::Cp932)
        return false;
    using Content = Utf8Classifier::Content;
    const QByteArrayView removed = QByteArrayView(bytes_).sliced(splice.offset, splice.removed);
    if (Utf8Classifier::classify(removed) == Content::Ascii &&
        Utf8Classifier::classify(splice.inserted) == Content::Ascii)
        return false;
    bool nonAscii = false;
    for (const QByteArrayView piece : splice.pieces()) {
        const Content content = Utf8Classifier::classify(piece);
        if (content == Content::Invalid)
            return false;
        nonAscii = nonAscii || content == Content::Utf8;
    }
    return nonAscii;
}

IniDocument IniDocument::promotedToUtf16() const
{
    const TextEncoding utf16(TextEncoding::Kind::Utf16Le);
    const QString text = encoding_.decode(QByteArrayView(bytes_).sliced(contentBegin_));
    return IniDocument(utf16.byteOrderMark() + *utf16.encode(text));
}

FileSplice IniDocument::withValue(QStringView section, QStringView key, QStringView value) const
{
    std::optional<FileSplice> splice = spliceFor(section, key, value);
    if (splice && !wouldReadAsUtf8(*splice))
        return *splice;
    // Only a CP932 file gets here: UTF-8 and UTF-16 hold every character.
    Q_ASSERT(encoding_.kind() == TextEncoding::Kind::Cp932);
    return *promotedToUtf16().spliceFor(section, key, value);
}
