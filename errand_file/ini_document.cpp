#include "errand_file/ini_document.h"

#include <algorithm>

namespace {

char16_t unitAt(QByteArrayView text, qsizetype position)
{
    return static_cast<unsigned char>(text[position]);
}

char16_t unitAt(QStringView text, qsizetype position)
{
    return text[position].unicode();
}

// Position of the first `ascii` in [from, to), or `to`. In CP932 "=", ";", blanks and line breaks never
// occur as the second byte of a two-byte character; "[" can, but then follows its first byte and so is
// never taken for the start of a header.
qsizetype find(QByteArrayView text, char ascii, qsizetype from, qsizetype to)
{
    const qsizetype at = text.first(to).indexOf(ascii, from);
    return at < 0 ? to : at;
}

qsizetype find(QStringView text, char ascii, qsizetype from, qsizetype to)
{
    const qsizetype at = text.first(to).indexOf(QLatin1Char(ascii), from);
    return at < 0 ? to : at;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

template <typename Text> qsizetype skipBlanks(Text text, qsizetype from, qsizetype to)
{
    while (from < to && isBlank(unitAt(text, from)))
        ++from;
    return from;
}

template <typename Text> qsizetype trimBlanksBefore(Text text, qsizetype from, qsizetype to)
{
    while (to > from && isBlank(unitAt(text, to - 1)))
        --to;
    return to;
}

template <typename Text> qsizetype lineEnd(Text text, qsizetype from)
{
    while (from < text.size() && !isLineBreak(unitAt(text, from)))
        ++from;
    return from;
}

// Calls visit(bracket, lineEnd) for each section header, a "[" with only blanks before it on its
// line, until it returns false. The search for the next goes on after the header's line, so the walk
// is one pass.
template <typename Text, typename Visit> void forEachHeader(Text text, Visit &&visit)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype bracket = find(text, '[', from, text.size());
        if (bracket == text.size())
            return;
        from = bracket + 1;
        qsizetype lineBegin = bracket;
        while (lineBegin > 0 && isBlank(unitAt(text, lineBegin - 1)))
            --lineBegin;
        if (lineBegin > 0 && !isLineBreak(unitAt(text, lineBegin - 1)))
            continue;
        from = lineEnd(text, bracket);
        if (!visit(bracket, from))
            return;
    }
}

void foldAscii(QChar *characters, qsizetype count)
{
    for (QChar *c = characters; c < characters + count; ++c) {
        if (*c >= u'A' && *c <= u'Z')
            *c = QChar(c->unicode() + (u'a' - u'A'));
    }
}

QString foldedAscii(QString name)
{
    foldAscii(name.data(), name.size());
    return name;
}

template <typename View> View withoutBlanks(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(unitAt(text, begin)))
        ++begin;
    while (end > begin && isBlank(unitAt(text, end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

template <typename Work> auto IniDocument::withText(Work &&work) const
{
    if (encoding_.isUtf16())
        return work(QStringView(utf16Text_));
    return work(QByteArrayView(bytes_).sliced(contentBegin_));
}

IniDocument::IniDocument(QByteArray fileBytes)
    : bytes_(std::move(fileBytes)), encoding_(TextEncoding::of(bytes_)), contentBegin_(encoding_.byteOrderMark().size())
{
    if (encoding_.isUtf16())
        utf16Text_ = encoding_.decode(QByteArrayView(bytes_).sliced(contentBegin_));
    withText([this](auto text) {
        const qsizetype end = lineEnd(text, 0);
        const bool crLf = end == text.size() ||
                          (unitAt(text, end) == u'\r' && end + 1 < text.size() && unitAt(text, end + 1) == u'\n');
        lineBreak_ = *encoding_.encode(crLf ? QStringLiteral("\r\n") : QString(QChar(unitAt(text, end))));
    });
}

QString IniDocument::decoded(qsizetype begin, qsizetype end) const
{
    if (encoding_.isUtf16())
        return utf16Text_.sliced(begin, end - begin);
    return encoding_.decode(QByteArrayView(bytes_).sliced(contentBegin_ + begin, end - begin));
}

qsizetype IniDocument::byteOffset(qsizetype unit) const
{
    return contentBegin_ + (encoding_.isUtf16() ? 2 * unit : unit);
}

// Appends the name of a header whose "[" is just before `begin`: up to the first "]", without blanks
// around it. Headers of ASCII characters, all that the program writes, need no decoder.
void IniDocument::appendSectionName(QString &names, QByteArrayView text, qsizetype begin, qsizetype end) const
{
    const QByteArrayView rest = text.sliced(begin, end - begin);
    if (std::all_of(rest.begin(), rest.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        const qsizetype closing = rest.indexOf(']');
        const QByteArrayView name = withoutBlanks(closing < 0 ? rest : rest.first(closing));
        names.append(QLatin1String(name.data(), name.size()));
        return;
    }
    // Decoded before looking for "]", which can be the second byte of a CP932 character.
    const QString decodedRest = decoded(begin, end);
    appendSectionName(names, QStringView(decodedRest), 0, decodedRest.size());
}

void IniDocument::appendSectionName(QString &names, QStringView text, qsizetype begin, qsizetype end) const
{
    const QStringView rest = text.sliced(begin, end - begin);
    const qsizetype closing = rest.indexOf(u']');
    names.append(withoutBlanks(closing < 0 ? rest : rest.first(closing)));
}

// One walk over the headers, which ends once every name asked for has been found. The names asked for
// are few (a month's days) and kept sorted: a header's name is looked for by comparing it with a few
// of them, cheaper than hashing every header of the file.
template <typename Text>
QHash<QString, qsizetype> IniDocument::findSections(Text text, const QStringList &sections) const
{
    QStringList wanted;
    for (const QString &section : sections)
        wanted.append(foldedAscii(section));
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    QHash<QString, qsizetype> found;
    QString name;
    forEachHeader(text, [&](qsizetype bracket, qsizetype end) {
        name.truncate(0); // keeps its room for the next name
        appendSectionName(name, text, bracket + 1, end);
        if (!name.isEmpty())
            foldAscii(name.data(), name.size());
        if (std::binary_search(wanted.cbegin(), wanted.cend(), name) && !found.contains(name))
            found.insert(name, bracket);
        return found.size() < wanted.size();
    });
    return found;
}

template <typename Text> std::optional<qsizetype> IniDocument::findSection(Text text, QStringView section) const
{
    const QString name = section.toString();
    const QHash<QString, qsizetype> found = findSections(text, {name});
    const auto at = found.constFind(foldedAscii(name));
    return at == found.constEnd() ? std::nullopt : std::optional<qsizetype>(*at);
}

template <typename Text>
IniDocument::KeySearch IniDocument::findKey(Text text, qsizetype section, QStringView key) const
{
    const auto lineFrom = [&](qsizetype begin) {
        const qsizetype end = lineEnd(text, begin);
        qsizetype next = end;
        if (end < text.size())
            next = unitAt(text, end) == u'\r' && end + 1 < text.size() && unitAt(text, end + 1) == u'\n' ? end + 2
                                                                                                         : end + 1;
        return Line{begin, end, next};
    };
    const QString wanted = foldedAscii(key.toString());
    KeySearch search;
    search.lastKeyLine = lineFrom(section); // the header, until a key line follows it
    search.lastKeyLine->begin = section;
    for (qsizetype begin = search.lastKeyLine->next; begin < text.size();) {
        const Line line = lineFrom(begin);
        begin = line.next;
        const qsizetype first = skipBlanks(text, line.begin, line.end);
        if (first < line.end && unitAt(text, first) == u'[')
            break; // the next section
        if (first == line.end || unitAt(text, first) == u';')
            continue;
        const qsizetype equals = find(text, '=', first, line.end);
        if (equals == line.end)
            continue;
        search.lastKeyLine = line;
        if (foldedAscii(decoded(first, trimBlanksBefore(text, first, equals))) == wanted) {
            search.matchingLine = line;
            search.valueBegin = equals + 1;
            break;
        }
    }
    return search;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    return values({section.toString()}, key).front();
}

QList<std::optional<QString>> IniDocument::values(const QStringList &sections, QStringView key) const
{
    return withText([&](auto text) {
        const QHash<QString, qsizetype> found = findSections(text, sections);
        QList<std::optional<QString>> result;
        result.reserve(sections.size());
        for (const QString &section : sections) {
            const auto at = found.constFind(foldedAscii(section));
            std::optional<QString> value;
            if (at != found.constEnd()) {
                const KeySearch search = findKey(text, *at, key);
                if (search.matchingLine)
                    value = unwrapped(decoded(search.valueBegin, search.matchingLine->end));
            }
            result.append(std::move(value));
        }
        return result;
    });
}

QString IniDocument::unwrapped(QStringView rawValue)
{
    const QStringView value = withoutBlanks(rawValue);
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

template <typename Text>
std::optional<FileSplice> IniDocument::spliceFor(Text text, QStringView section, QStringView key,
                                                 QStringView value) const
{
    const QString keyLine = key.toString() + u'=' + value.toString();
    if (const std::optional<qsizetype> found = findSection(text, section)) {
        const KeySearch search = findKey(text, *found, key);
        if (search.matchingLine) {
            const std::optional<QByteArray> encoded = encoding_.encode(value);
            if (!encoded)
                return std::nullopt;
            const qsizetype begin = byteOffset(search.valueBegin);
            return FileSplice{bytes_, begin, byteOffset(search.matchingLine->end) - begin, *encoded};
        }
        const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
        if (!encoded)
            return std::nullopt;
        const Line after = *search.lastKeyLine;
        if (after.next > after.end)
            return FileSplice{bytes_, byteOffset(after.next), 0, *encoded + lineBreak_};
        return FileSplice{bytes_, byteOffset(after.end), 0, lineBreak_ + *encoded};
    }

    const std::optional<QByteArray> header = encoding_.encode(QString(u'[' + section.toString() + u']'));
    const std::optional<QByteArray> encoded = encoding_.encode(keyLine);
    if (!header || !encoded)
        return std::nullopt;
    QByteArray inserted;
    if (!text.isEmpty() && !isLineBreak(unitAt(text, text.size() - 1)))
        inserted += lineBreak_;
    inserted += *header + lineBreak_ + *encoded + lineBreak_;
    return FileSplice{bytes_, byteOffset(text.size()), 0, inserted};
}

// A CP932 file is one that is not valid UTF-8; an edit must not make it valid UTF-8 with other than
// ASCII characters, or those would read differently. The edit's ends touch ASCII bytes only (a line
// break, "=" or the end of the file), so the file is valid UTF-8 exactly when each piece is.
bool IniDocument::wouldReadAsUtf8(const FileSplice &splice) const
{
    if (encoding_.kind() != TextEncoding::Kind::Cp932)
        return false;
    const auto pieces = splice.pieces();
    const auto isValidUtf8 = [](QByteArrayView piece) {
        return QUtf8StringView(piece.data(), piece.size()).isValidUtf8();
    };
    const auto hasNonAscii = [](QByteArrayView piece) {
        return std::any_of(piece.begin(), piece.end(),
                           [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    };
    return std::all_of(pieces.begin(), pieces.end(), isValidUtf8) &&
           std::any_of(pieces.begin(), pieces.end(), hasNonAscii);
}

FileSplice IniDocument::withValue(QStringView section, QStringView key, QStringView value) const
{
    const std::optional<FileSplice> splice = withText([&](auto text) { return spliceFor(text, section, key, value); });
    if (splice && !wouldReadAsUtf8(*splice))
        return *splice;
    // Only a CP932 file gets here: UTF-8 and UTF-16 hold every character.
    Q_ASSERT(encoding_.kind() == TextEncoding::Kind::Cp932);
    const TextEncoding utf16(TextEncoding::Kind::Utf16Le);
    const IniDocument promoted(utf16.byteOrderMark() + *utf16.encode(encoding_.decode(bytes_)));
    return promoted.withValue(section, key, value);
}
