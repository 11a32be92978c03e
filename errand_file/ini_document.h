#pragma once

#include "errand_file/file_splice.h"
#include "errand_file/text_encoding.h"
#include "errand_file/utf8_classifier.h"

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

// An INI file read the way the Windows profile functions read it, and edited so that every byte an
// edit does not need to change stays as it was.
//
// Reading: CR LF, LF and CR each end a line. A line whose first non-blank character is "[" starts a
// section, named by what follows up to the first "]" (or the line's end); lines before the first
// section belong to none. In a section, a line whose first non-blank character is ";" is a comment;
// any other line with "=" is a key: the name before the first "=", the value after it. Blanks (spaces
// and tabs) around names and values are dropped, and a value wrapped in one matching pair of '"' or
// "'" loses that pair. Names match without regard to ASCII case; the first matching section, and in it
// the first matching key, wins. "#" means nothing and there are no comments after a value.
//
// The file is parsed once, in one pass that indexes the sections; keys and values are looked at only
// when a section is asked for.
class IniDocument {
public:
    class Loader;

    // Any bytes form a document; an empty array is a new file.
    explicit IniDocument(QByteArray fileBytes);

    const QByteArray &bytes() const { return bytes_; }
    const TextEncoding &encoding() const { return encoding_; }

    // The value of the first `key` in the first section named `section`; nullopt when either is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // The names of the sections in file order, each name once (as its first section spells it).
    QStringList sectionNames() const;
    // The key names of the first section named `section`, in file order.
    QStringList keyNames(QStringView section) const;

    // The file with `value` stored, as written, under `key` in `section`: the value of the first
    // matching key is replaced; else a "key=value" line follows the section's last key line (or its
    // header); else the section and the key are appended at the end, after a line break that ends the
    // last line if it had none. New lines end with the file's own line break (CR LF in a new file).
    // A CP932 file that cannot take the text, or that would then read as UTF-8, is rewritten whole as
    // UTF-16LE with a byte order mark. Names must be single-line, without "]" (section) or "="
    // (key), and without blanks around them; the value must hold no line break.
    FileSplice withValue(QStringView section, QStringView key, QStringView value) const;

    // What the reader makes of the raw text after "=": blanks around it dropped, then one pair of
    // matching quotes.
    static QString unwrapped(QStringView rawValue);

private:
    struct Range {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    struct Line {
        qsizetype begin = 0;
        qsizetype end = 0;  // where the line break starts
        qsizetype next = 0; // after the line break
        bool hasBreak() const { return next > end; }
    };
    // Kept small, as there is one for each day: where its header line ends is enough to find where its
    // body begins, and the body ends where the next section's header begins.
    struct Section {
        Range name;
        Range header; // the header line up to its line break
    };
    struct KeySearch {
        std::optional<Line> matchingLine;
        qsizetype valueBegin = 0;
        std::optional<Line> lastKeyLine;
    };

    enum class HeaderKind { Plain, NotAHeader, Unusual, Incomplete };

    IniDocument(QByteArray fileBytes, Loader &&loaded);
    void findLineBreak();
    void parseSections();
    static HeaderKind readPlainHeader(QByteArrayView bytes, qsizetype contentBegin, qsizetype bracket, bool complete,
                                      Section &section, quint32 &hash);
    void addSection(const Section &section, quint32 hash);
    void indexSections();
    std::optional<FileSplice> spliceFor(QStringView section, QStringView key, QStringView value) const;
    bool wouldReadAsUtf8(const FileSplice &splice) const;
    IniDocument promotedToUtf16() const;

    char16_t unitAt(qsizetype position) const;
    qsizetype findUnit(qsizetype from, qsizetype to, char16_t ascii) const;
    qsizetype findClosingBracket(qsizetype from, qsizetype to) const;
    qsizetype skipBlanks(qsizetype from, qsizetype to) const;
    qsizetype trimBlanksBefore(qsizetype from, qsizetype to) const;
    Line lineAt(qsizetype end, qsizetype limit) const;
    bool startsItsLine(qsizetype position) const;
    template <typename Visit> void forEachLine(qsizetype begin, qsizetype end, Visit &&visit) const;
    Line headerLine(size_t section) const;
    qsizetype bodyEnd(size_t section) const;
    template <typename Visit> void forEachKeyLine(size_t section, Visit &&visit) const;
    bool isAscii(Range range) const;
    QString decoded(Range range) const;

    quint32 nameHash(Range name) const;
    bool nameEquals(Range name, QStringView other) const;
    bool nameEquals(Range name, Range other) const;
    std::optional<qsizetype> findSection(QStringView name) const;
    KeySearch findKey(size_t section, QStringView key) const;

    QByteArray bytes_;
    std::vector<qsizetype> brackets_; // while parsing a one-byte encoding: where its "[" bytes are
    TextEncoding encoding_;
    int unitWidth_;
    qsizetype contentBegin_; // after the byte order mark
    qsizetype contentEnd_;   // before a stray last byte of UTF-16
    QByteArray lineBreak_;   // the file's first line break, encoded
    std::vector<Section> sections_;
    // The hashes of the sections' names, apart from sections_ so that indexing and looking up a name
    // reads a small dense list instead of the large one.
    std::vector<quint32> sectionHashes_;
    // Open-addressing index of sections_ by name: index + 1, or 0. Only the first section of each name
    // is in it.
    std::vector<qint32> sectionSlots_;
};

// Parses a file while it is read, each part while it is still in the cache: give it the bytes read so
// far after each part (FileReader does), then the whole file.
class IniDocument::Loader {
public:
    // `fileSize` is what the whole file is expected to be, for reserving room.
    void arrived(QByteArrayView bytesSoFar, qsizetype fileSize);
    IniDocument finish(QByteArray fileBytes);

private:
    friend class IniDocument;
    void read(QByteArrayView bytes, bool complete);
    TextEncoding encoding(QByteArrayView fileBytes) const;

    bool started_ = false;
    bool streamed_ = false; // one-byte encodings are read as they arrive, UTF-16 at the end
    bool unusualHeader_ = false;
    qsizetype contentBegin_ = 0;
    qsizetype searchFrom_ = 0;
    size_t nextBracket_ = 0;
    Utf8Classifier classifier_;
    std::vector<qsizetype> brackets_;
    std::vector<Section> sections_;
    std::vector<quint32> sectionHashes_;
};
