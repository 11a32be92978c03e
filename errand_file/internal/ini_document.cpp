#include "errand_file/internal/ini_document.h"

#include "errand_file/internal/read_buffer.h"
#include "errand_file/save_refusal.h"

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

// [begin, end) without the blanks at either end.
template <typename Text> std::pair<qsizetype, qsizetype> withoutBlanks(Text text, qsizetype begin, qsizetype end)
{
    while (begin < end && isBlank(unitAt(text, begin)))
        ++begin;
    while (end > begin && isBlank(unitAt(text, end - 1)))
        --end;
    return {begin, end};
}

template <typename View> View withoutBlanks(View text)
{
    const auto [begin, end] = withoutBlanks(text, 0, text.size());
    return text.sliced(begin, end - begin);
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

char16_t foldedUnit(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

void foldAscii(QChar *characters, qsizetype count)
{
    for (QChar *c = characters; c < characters + count; ++c)
        *c = QChar(foldedUnit(c->unicode()));
}

// The name with ASCII capitals in lower case; shares the name's memory when it has none.
QString foldedAscii(QString name)
{
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        foldAscii(name.data(), name.size());
    return name;
}

} // namespace

template <typename Text> IniDocument::Line IniDocument::lineAt(Text text, qsizetype begin)
{
    const qsizetype end = lineEnd(text, begin);
    qsizetype next = end;
    if (end < text.size())
        next =
            unitAt(text, end) == u'\r' && end + 1 < text.size() && unitAt(text, end + 1) == u'\n' ? end + 2 : end + 1;
    return Line{begin, end, next};
}

template <typename Work> auto IniDocument::withText(Work &&work) const
{
    if (encoding_.isUtf16())
        return work(QStringView(utf16Text_));
    return work(QByteArrayView(bytes_).sliced(contentBegin_));
}

IniDocument::IniDocument(QByteArray fileBytes)
    : bytes_(std::move(fileBytes)), encoding_(TextEncoding::of(bytes_)), contentBegin_(encoding_.byteOrderMark().size())
{
    findLineBreak();
}

IniDocument::IniDocument(QByteArray pieceBytes, const TextEncoding &encoding, bool atFileStart)
    : bytes_(std::move(pieceBytes)), encoding_(encoding),
      contentBegin_(atFileStart ? encoding_.byteOrderMark().size() : 0)
{
    findLineBreak();
}

void IniDocument::findLineBreak()
{
    if (encoding_.isUtf16())
        utf16Text_ = encoding_.decode(QByteArrayView(bytes_).sliced(contentBegin_));
    withText([this](auto text) {
        // A file without a line break gets CR LF, as a new one does.
        const Line first = lineAt(text, 0);
        const bool crLf = first.next == first.end || first.next - first.end == 2;
        lineBreak_ = *encoding_.encode(crLf ? QStringLiteral("\r\n") : QString(QChar(unitAt(text, first.end))));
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
// around it. A header of ASCII characters (as the program writes them) is its own name; any other is
// decoded before looking for "]", which can be the second byte of a CP932 character.
void IniDocument::appendSectionName(QString &names, QByteArrayView text, qsizetype begin, qsizetype end) const
{
    const QByteArrayView rest = text.sliced(begin, end - begin);
    if (std::all_of(rest.begin(), rest.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        const qsizetype closing = rest.indexOf(']');
        const QByteArrayView name = withoutBlanks(closing < 0 ? rest : rest.first(closing));
        names.append(QLatin1String(name.data(), name.size()));
        return;
    }
    const QString decodedRest = decoded(begin, end);
    appendSectionName(names, QStringView(decodedRest), 0, decodedRest.size());
}

void IniDocument::appendSectionName(QString &names, QStringView text, qsizetype begin, qsizetype end) const
{
    const QStringView rest = text.sliced(begin, end - begin);
    const qsizetype closing = rest.indexOf(u']');
    names.append(withoutBlanks(closing < 0 ? rest : rest.first(closing)));
}

namespace {

// The names with ASCII capitals in lower case, sorted, each once.
QStringList foldedNames(const QStringList &names)
{
    QStringList folded;
    for (const QString &name : names)
        folded.append(foldedAscii(name));
    std::sort(folded.begin(), folded.end());
    folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
    return folded;
}

} // namespace

// One walk over the headers, which ends once every name asked for has been found. The names asked for
// are sorted: a header's name is first held against the first and the last of them, which rules out
// most headers of a file when the names are a month's days, then looked for by a binary search.
template <typename Text> QHash<QString, qsizetype> IniDocument::findSections(Text text, const QStringList &wanted) const
{
    QHash<QString, qsizetype> found;
    if (wanted.isEmpty())
        return found;
    QString name;
    forEachHeader(text, [&](qsizetype bracket, qsizetype end) {
        name.truncate(0); // keeps its room for the next name
        appendSectionName(name, text, bracket + 1, end);
        if (!name.isEmpty())
            foldAscii(name.data(), name.size());
        if (name < wanted.front() || wanted.back() < name)
            return true;
        if (std::binary_search(wanted.cbegin(), wanted.cend(), name) && !found.contains(name))
            found.insert(name, bracket);
        return found.size() < wanted.size();
    });
    return found;
}

template <typename Text> std::optional<qsizetype> IniDocument::findSection(Text text, QStringView section) const
{
    const QString name = foldedAscii(section.toString());
    const QHash<QString, qsizetype> found = findSections(text, {name});
    const auto at = found.constFind(name);
    return at == found.constEnd() ? std::nullopt : std::optional<qsizetype>(*at);
}

// Whether the name in [begin, end) is `wanted` (ASCII letters folded to lower case). A name of ASCII
// characters, as key names are, is compared where it stands; any other is decoded first.
template <typename Text>
bool IniDocument::nameMatches(Text text, qsizetype begin, qsizetype end, const QString &wanted) const
{
    bool ascii = true;
    for (qsizetype i = begin; i < end && ascii; ++i)
        ascii = unitAt(text, i) < 0x80;
    if (!ascii)
        return foldedAscii(decoded(begin, end)) == wanted;
    if (end - begin != wanted.size())
        return false;
    for (qsizetype i = begin; i < end; ++i) {
        char16_t c = unitAt(text, i);
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != wanted[i - begin].unicode())
            return false;
    }
    return true;
}

template <typename Text>
IniDocument::KeySearch IniDocument::findKey(Text text, qsizetype section, const QString &wanted) const
{
    KeySearch search;
    search.lastKeyLine = lineAt(text, section); // the header, until a key line follows it
    for (qsizetype begin = search.lastKeyLine->next; begin < text.size();) {
        const Line line = lineAt(text, begin);
        begin = line.next;
        const qsizetype first = withoutBlanks(text, line.begin, line.end).first;
        if (first < line.end && unitAt(text, first) == u'[')
            break; // the next section
        if (first == line.end || unitAt(text, first) == u';')
            continue;
        const qsizetype equals = find(text, '=', first, line.end);
        if (equals == line.end)
            continue;
        search.lastKeyLine = line;
        const auto [nameBegin, nameEnd] = withoutBlanks(text, first, equals);
        if (nameMatches(text, nameBegin, nameEnd, wanted)) {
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
    ValueSearch search(sections, key);
    lookUp(search);
    return search.values();
}

IniDocument::ValueSearch::ValueSearch(const QStringList &sections, QStringView key)
    : sections_(sections), key_(foldedAscii(key.toString())), missing_(foldedNames(sections))
{
}

bool IniDocument::ValueSearch::wants(const QString &section, bool whole) const
{
    const QString name = foldedAscii(section);
    if (whole)
        return std::binary_search(missing_.cbegin(), missing_.cend(), name);
    // What was read of it may end in a character cut in two, which reads as one or more U+FFFD.
    QString begins = name;
    while (begins.endsWith(QChar::ReplacementCharacter))
        begins.chop(1);
    const auto first = std::lower_bound(missing_.cbegin(), missing_.cend(), begins);
    // (A null name, which reads as the empty one, begins with no text, not even an empty one.)
    return first != missing_.cend() && (begins.isEmpty() || first->startsWith(begins));
}

QList<std::optional<QString>> IniDocument::ValueSearch::values() const
{
    QList<std::optional<QString>> result;
    result.reserve(sections_.size());
    for (const QString &section : sections_)
        result.append(found_.value(foldedAscii(section)));
    return result;
}

void IniDocument::lookUp(ValueSearch &search) const
{
    withText([&](auto text) {
        const QHash<QString, qsizetype> here = findSections(text, search.missing_);
        for (auto section = here.cbegin(); section != here.cend(); ++section) {
            search.found_.insert(section.key(), valueOf(findKey(text, section.value(), search.key_)));
        }
        if (!here.isEmpty())
            search.missing_.removeIf([&](const QString &name) { return here.contains(name); });
    });
}

QList<IniDocument::SectionValue> IniDocument::sectionValues(QStringView key) const
{
    QList<SectionValue> result;
    QSet<QString> seen;
    appendSectionValues(key, result, seen);
    return result;
}

void IniDocument::appendSectionValues(QStringView key, QList<SectionValue> &values, QSet<QString> &seen) const
{
    const QString wantedKey = foldedAscii(key.toString());
    withText([&](auto text) {
        QString name;
        forEachHeader(text, [&](qsizetype bracket, qsizetype end) {
            name.truncate(0);
            appendSectionName(name, text, bracket + 1, end);
            QString folded = foldedAscii(name);
            if (seen.contains(folded))
                return true;
            seen.insert(std::move(folded));
            values.append({name, valueOf(findKey(text, bracket, wantedKey))});
            return true;
        });
    });
}

std::optional<QString> IniDocument::valueOf(const KeySearch &search) const
{
    if (!search.matchingLine)
        return std::nullopt;
    return unwrapped(decoded(search.valueBegin, search.matchingLine->end));
}

template <typename Text>
QList<std::optional<QString>> IniDocument::keyValuesAt(Text text, qsizetype section, const QStringList &keys) const
{
    QList<std::optional<QString>> values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(valueOf(findKey(text, section, foldedAscii(key))));
    return values;
}

QList<std::optional<QString>> IniDocument::keyValues(QStringView section, const QStringList &keys) const
{
    return withText([&](auto text) {
        const std::optional<qsizetype> found = findSection(text, section);
        return found ? keyValuesAt(text, *found, keys) : QList<std::optional<QString>>(keys.size());
    });
}

void IniDocument::appendSectionsNamed(QStringView namePrefix, const QStringList &keys, QList<SectionValues> &sections,
                                      QSet<QString> &seen) const
{
    withText([&](auto text) {
        QString name;
        forEachHeader(text, [&](qsizetype bracket, qsizetype end) {
            name.truncate(0);
            appendSectionName(name, text, bracket + 1, end);
            if (!nameBeginsWith(name, namePrefix))
                return true;
            QString folded = foldedAscii(name);
            if (seen.contains(folded))
                return true;
            seen.insert(std::move(folded));
            sections.append({name, keyValuesAt(text, bracket, keys)});
            return true;
        });
    });
}

QString IniDocument::foldedName(QString name)
{
    return foldedAscii(std::move(name));
}

bool IniDocument::nameBeginsWith(QStringView name, QStringView prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldedUnit(name[i].unicode()) != foldedUnit(prefix[i].unicode()))
            return false;
    }
    return true;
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
        const KeySearch search = findKey(text, *found, foldedAscii(key.toString()));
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

bool IniDocument::keepsTheEncoding(const FileSplice &splice) const
{
    // A byte order mark decides for good, and an edit comes after it.
    if (!encoding_.byteOrderMark().isEmpty())
        return true;
    // The edit's joins follow an ASCII byte or come before a line break, so no character spans one:
    // UTF-8 text put into valid UTF-8 leaves it valid, and only whether it now reads better as CP932
    // is left to decide.
    TextEncoding::Detection detection = encoding_.kind() == TextEncoding::Kind::Utf8
                                            ? TextEncoding::Detection::ofValidUtf8()
                                            : TextEncoding::Detection();
    // In pieces, as a lookup reads the file, so that the check ends where the bytes decide: in almost
    // any file, at the first character of Japanese.
    for (const QByteArrayView part : splice.pieces()) {
        for (qsizetype at = 0; at < part.size() && !detection.decided(); at += ReadBuffer::defaultPieceSize)
            detection.add(part.sliced(at, std::min(ReadBuffer::defaultPieceSize, part.size() - at)));
    }
    return detection.result().kind() == encoding_.kind();
}

FileSplice IniDocument::withValue(QStringView section, QStringView key, QStringView value) const
{
    return edited(section, key, value).splice;
}

IniDocument::Edit IniDocument::edited(QStringView section, QStringView key, QStringView value) const
{
    const std::optional<FileSplice> splice = withText([&](auto text) { return spliceFor(text, section, key, value); });
    if (splice && keepsTheEncoding(*splice))
        return {*splice, encoding_};
    return reencoded().edited(section, key, value);
}

template <typename Text> std::optional<FileSplice> IniDocument::removalOf(Text text, QStringView section) const
{
    const std::optional<qsizetype> bracket = findSection(text, section);
    if (!bracket)
        return std::nullopt;
    qsizetype begin = *bracket;
    while (begin > 0 && isBlank(unitAt(text, begin - 1)))
        --begin;
    qsizetype end = lineAt(text, *bracket).next;
    while (end < text.size()) {
        const Line line = lineAt(text, end);
        const qsizetype first = withoutBlanks(text, line.begin, line.end).first;
        if (first < line.end && unitAt(text, first) == u'[')
            break; // the next section
        end = line.next;
    }
    return FileSplice{bytes_, byteOffset(begin), byteOffset(end) - byteOffset(begin), QByteArray()};
}

std::optional<IniDocument::Edit> IniDocument::withoutSection(QStringView section) const
{
    const std::optional<FileSplice> splice = withText([&](auto text) { return removalOf(text, section); });
    if (!splice)
        return std::nullopt;
    if (keepsTheEncoding(*splice))
        return Edit{*splice, encoding_};
    // What is left is rewritten, so that only the bytes the file keeps must be faithful to CP932.
    const IniDocument left(splice->applied(), encoding_, true);
    const IniDocument rewritten = left.reencoded();
    return Edit{FileSplice{bytes_, 0, bytes_.size(), rewritten.bytes_}, rewritten.encoding_};
}

IniDocument IniDocument::reencoded() const
{
    // Only a CP932 file or a UTF-8 file without a byte order mark gets here: their encoding is decided
    // by their bytes, which the edit would change. A byte order mark decides for good.
    if (encoding_.kind() == TextEncoding::Kind::Utf8)
        return IniDocument(TextEncoding(TextEncoding::Kind::Utf8WithBom).byteOrderMark() + bytes_);
    Q_ASSERT(encoding_.kind() == TextEncoding::Kind::Cp932);
    // Rewritten whole, the file must say in UTF-16 all it said in CP932: bytes that are no character
    // would become stand-ins in days the save never touched.
    const std::optional<QString> whole = encoding_.decodeFaithfully(bytes_);
    if (!whole)
        throw SaveRefusal(SaveRefusal::Reason::NotFaithfullyConvertible);
    const TextEncoding utf16(TextEncoding::Kind::Utf16Le);
    return IniDocument(utf16.byteOrderMark() + *utf16.encode(*whole));
}
