#include "errand_file/ini_document.h"

#include "errand_file/cp932_codec.h"
#include "errand_file/utf8_classifier.h"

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
// any encoding equals the hash of its decoded text: no non-ASCII character decodes to ASCII.
constexpr quint32 hashSeed = 2166136261u;

quint32 hashStep(quint32 hash, char16_t asciiCharacter)
{
    return (hash ^ foldAsciiCase(asciiCharacter)) * 16777619u;
}

} // namespace

IniDocument::IniDocument(QByteArray fileBytes)
    : bytes_(std::move(fileBytes)), encoding_(TextEncoding::detect(bytes_)), unitWidth_(encoding_.unitWidth())
{
    contentBegin_ = encoding_.byteOrderMark().size();
    contentEnd_ = contentBegin_ + (bytes_.size() - contentBegin_) / unitWidth_ * unitWidth_;
    parse();
    indexSections();
}

char16_t IniDocument::unitAt(qsizetype position) const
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
        const bool twoBytes = Cp932Codec::isLeadByte(data[position]) && position + 1 < to
                              && Cp932Codec::isTrailByte(data[position + 1]);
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

// Calls visit(line) for each line that starts in [begin, end) (end is the start of a line or the end
// of the content) until it returns false. The next line feed is remembered across lines, so that a
// file without any costs one search, not one per line.
template <typename Visit>
void IniDocument::forEachLine(qsizetype begin, qsizetype end, Visit &&visit) const
{
    qsizetype nextLineFeed = -1;
    qsizetype position = begin;
    while (position < end) {
        if (nextLineFeed < position)
            nextLineFeed = findUnit(position, end, u'\n');
        const qsizetype lineEnd = findUnit(position, nextLineFeed, u'\r');
        qsizetype next = lineEnd;
        if (lineEnd < end) {
            next = lineEnd + unitWidth_;
            if (unitAt(lineEnd) == u'\r' && next < end && unitAt(next) == u'\n')
                next += unitWidth_;
        }
        if (!visit(Line{position, lineEnd, next}))
            return;
        position = next;
    }
}

void IniDocument::parse()
{
    forEachLine(contentBegin_, contentEnd_, [this](const Line &line) {
        if (lineBreak_.isEmpty() && line.hasBreak())
            lineBreak_ = bytes_.sliced(line.end, line.next - line.end);
        const qsizetype first = skipBlanks(line.begin, line.end);
        if (first < line.end && unitAt(first) == u'[') {
            const qsizetype nameBegin = skipBlanks(first + unitWidth_, line.end);
            const qsizetype closing = findClosingBracket(nameBegin, line.end);
            const Range name{nameBegin, trimBlanksBefore(nameBegin, closing)};
            if (!sections_.empty())
                sections_.back().bodyEnd = line.begin;
            sections_.push_back({name, line, contentEnd_, nameHash(name), false});
        }
        return true;
    });
    if (lineBreak_.isEmpty())
        lineBreak_ = *encoding_.encode(u"\r\n");
}

void IniDocument::indexSections()
{
    const size_t slotCount = std::bit_ceil(std::max<size_t>(16, sections_.size() * 2));
    sectionSlots_.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < sections_.size(); ++i) {
        Section &section = sections_[i];
        for (size_t slot = section.nameHash & mask;; slot = (slot + 1) & mask) {
            if (sectionSlots_[slot] == 0) {
                sectionSlots_[slot] = qint32(i + 1);
                section.isFirstOfItsName = true;
                break;
            }
            const Section &earlier = sections_[size_t(sectionSlots_[slot] - 1)];
            if (earlier.nameHash == section.nameHash && nameEquals(earlier.name, section.name))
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
    quint32 hash = hashSeed;
    qsizetype position = name.begin;
    const bool cp932 = encoding_.kind() == TextEncoding::Kind::Cp932;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes_.constData());
    while (position < name.end) {
        const char16_t unit = unitAt(position);
        if (unit < 0x80)
            hash = hashStep(hash, unit);
        // The second byte of a CP932 character may look like ASCII; it is part of the character.
        const bool twoBytes = cp932 && Cp932Codec::isLeadByte(data[position]) && position + 1 < name.end
                              && Cp932Codec::isTrailByte(data[position + 1]);
        position += twoBytes ? 2 : unitWidth_;
    }
    return hash;
}

namespace {

quint32 textHash(QStringView text)
{
    quint32 hash = hashSeed;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            hash = hashStep(hash, c.unicode());
    }
    return hash;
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
        const Section &section = sections_[size_t(index)];
        if (section.nameHash == hash && nameEquals(section.name, name))
            return index;
    }
    return std::nullopt;
}

// Calls visit(line, keyName, equalsSign) for each key line of the section until it returns false.
template <typename Visit>
void IniDocument::forEachKeyLine(const Section &section, Visit &&visit) const
{
    forEachLine(section.header.next, section.bodyEnd, [&](const Line &line) {
        const qsizetype first = skipBlanks(line.begin, line.end);
        if (first == line.end || unitAt(first) == u';')
            return true;
        const qsizetype equals = findUnit(first, line.end, u'=');
        if (equals == line.end)
            return true;
        return visit(line, Range{first, trimBlanksBefore(first, equals)}, equals);
    });
}

IniDocument::KeySearch IniDocument::findKey(const Section &section, QStringView key) const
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
    const KeySearch search = findKey(sections_[size_t(*index)], key);
    if (!search.matchingLine)
        return std::nullopt;
    return unwrapped(decoded(Range{search.valueBegin, search.matchingLine->end}));
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Section &section : sections_) {
        if (section.isFirstOfItsName)
            names.append(decoded(section.name));
    }
    return names;
}

QStringList IniDocument::keyNames(QStringView sectionName) const
{
    QStringList names;
    if (const std::optional<qsizetype> index = findSection(sectionName)) {
        forEachKeyLine(sections_[size_t(*index)], [&](const Line &, Range name, qsizetype) {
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
    if (end - begin >= 2 && rawValue[begin] == rawValue[end - 1]
        && (rawValue[begin] == u'"' || rawValue[begin] == u'\'')) {
        ++begin;
        --end;
    }
    return rawValue.sliced(begin, end - begin).toString();
}

std::optional<FileSplice> IniDocument::spliceFor(QStringView section, QStringView key, QStringView value) const
{
    const QString keyLine = key.toString() + u'=' + value.toString();
    if (const std::optional<qsizetype> index = findSection(section)) {
        const Section &found = sections_[size_t(*index)];
        const KeySearch search = findKey(found, key);
        if (search.matchingLine) {
            const std::optional<QByteArray> encoded = encoding_.encode(value);
            if (!encoded)
                return std::nullopt;
            return FileSplice{bytes_, search.valueBegin, search.matchingLine->end - search.valueBegin, *encoded};
        }
        const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
        if (!encoded)
            return std::nullopt;
        const Line after = search.lastKeyLine.value_or(found.header);
        if (after.hasBreak())
            return FileSplice{bytes_, after.next, 0, *encoded + lineBreak_};
        return FileSplice{bytes_, after.end, 0, lineBreak_ + *encoded};
    }

    const std::optional<QByteArray> header = encoding_.encode(QString(u'[' + section.toString() + u']'));
    const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
    if (!header || !encoded)
        return std::nullopt;
    QByteArray inserted;
    const bool lastLineIsOpen = contentEnd_ > contentBegin_ && unitAt(contentEnd_ - unitWidth_) != u'\n'
                                && unitAt(contentEnd_ - unitWidth_) != u'\r';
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
    if (Utf8Classifier::classify(removed) == Content::Ascii && Utf8Classifier::classify(splice.inserted) == Content::Ascii)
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
