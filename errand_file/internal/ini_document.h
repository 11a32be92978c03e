#pragma once

#include "errand_file/internal/file_splice.h"
#include "errand_file/internal/text_encoding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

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
// Building a document decides the encoding. A lookup walks the section headers once, however many
// sections it asks for, and looks at keys and values only in the sections asked for, so every action
// costs time in proportion to the file whatever the names. Memory: the file's bytes (twice that again
// for a UTF-16 file, whose units are kept as text), and the names asked for.
class IniDocument {
public:
    // Any bytes form a document; an empty array is a new file.
    explicit IniDocument(QByteArray fileBytes);
    // A piece of a file whose encoding is known (TextEncoding::Detection), holding whole lines: it
    // starts at the file's start (byte order mark and all) or at a line's start, and the lines before
    // its first header belong to no section.
    IniDocument(QByteArray pieceBytes, const TextEncoding &encoding, bool atFileStart);
    IniDocument(const IniDocument &) = delete;
    IniDocument &operator=(const IniDocument &) = delete;

    const TextEncoding &encoding() const { return encoding_; }

    // The value of the first `key` in the first section named `section`; nullopt when either is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // value() for each of `sections`, in their order, from one walk over the headers.
    QList<std::optional<QString>> values(const QStringList &sections, QStringView key) const;

    // values() over a file read in pieces, one document each, in the file's order: what is found so
    // far. A section found once is never looked for again, as the first section of a name wins.
    class ValueSearch {
    public:
        ValueSearch(const QStringList &sections, QStringView key);
        // Whether every section is found, so that the pieces after need not be read.
        bool isComplete() const { return missing_.isEmpty(); }
        // Whether a section of this name, as the file writes it (blanks around it dropped), is one
        // still looked for. For a name that goes on past what was read of it (`whole` false):
        // whether one still looked for may begin like it.
        bool wants(const QString &section, bool whole) const;
        // The value of each of the sections, in their order, as values() gives them.
        QList<std::optional<QString>> values() const;

    private:
        friend class IniDocument;
        QStringList sections_;
        QString key_;                                  // ASCII capitals in lower case
        QStringList missing_;                          // not found yet: folded, sorted, each once
        QHash<QString, std::optional<QString>> found_; // by folded name; nullopt: found without the key
    };
    // Looks here for the sections `search` has not found yet.
    void lookUp(ValueSearch &search) const;

    // Every section once, in the file's order: its name as written, and the value of the first `key`
    // in it (nullopt where it has none). A name that comes again is the first one's, as for value().
    struct SectionValue {
        QString section;
        std::optional<QString> value;
    };
    QList<SectionValue> sectionValues(QStringView key) const;
    // sectionValues() over a file read in pieces: appends this piece's sections whose names `seen`
    // (ASCII capitals in lower case) lacks, and adds their names to it.
    void appendSectionValues(QStringView key, QList<SectionValue> &values, QSet<QString> &seen) const;

    // value() for each of `keys`, in their order, in the first section named `section`: all nullopt when
    // the section is missing.
    QList<std::optional<QString>> keyValues(QStringView section, const QStringList &keys) const;

    // A section's name as written, and the values of several keys in it, as keyValues() gives them.
    struct SectionValues {
        QString section;
        QList<std::optional<QString>> values;
    };
    // Over a file read in pieces, as appendSectionValues(): appends this piece's sections whose names begin
    // with `namePrefix` (nameBeginsWith()) and that `seen` (ASCII capitals in lower case) lacks, each once
    // in the file's order with the values of `keys` in it, and adds their names to `seen`.
    void appendSectionsNamed(QStringView namePrefix, const QStringList &keys, QList<SectionValues> &sections,
                             QSet<QString> &seen) const;

    // The file with `value` stored, as written, under `key` in `section`: the value of the first
    // matching key is replaced; else a "key=value" line follows the section's last key line (or its
    // header); else the section and the key are appended at the end, after a line break that ends the
    // last line if it had none. New lines end with the file's own line break (CR LF in a new file).
    // A CP932 file that cannot take the text, or that would then read as UTF-8, is rewritten whole as
    // UTF-16LE with a byte order mark (unless it holds bytes that are no CP932 character: then
    // SaveRefusal(NotFaithfullyConvertible) is thrown, as the rewrite would change untouched days); a UTF-8 file
    // without a byte order mark that would then read as CP932 (text_encoding.h) gets the UTF-8 mark in front and keeps
    // all its bytes after it. Names must be single-line, without "]" (section) or "=" (key), and without blanks around
    // them; the value must hold no line break.
    FileSplice withValue(QStringView section, QStringView key, QStringView value) const;

    // withValue(), with the encoding of the file it gives: the document's own, or the one the file is
    // rewritten in. It is what the file's bytes decide, as checked when the splice was made.
    struct Edit {
        FileSplice splice;
        TextEncoding encoding;
    };
    Edit edited(QStringView section, QStringView key, QStringView value) const;

    // The file without the first section named `section`: its header's line (blanks before the "[" and
    // all) up to the line of the next header, or to the file's end; nullopt when there is no such
    // section. When the bytes left would decide another encoding than this document's, they are
    // rewritten as edited() rewrites a file (the UTF-8 mark in front, or CP932 as UTF-16LE), and
    // SaveRefusal(NotFaithfullyConvertible) is thrown when what is left of a CP932 file holds bytes that
    // are no character.
    std::optional<Edit> withoutSection(QStringView section) const;

    // What the reader makes of the raw text after "=": blanks around it dropped, then one pair of
    // matching quotes.
    static QString unwrapped(QStringView rawValue);

    // A name as lookups compare names, which match without regard to ASCII case: ASCII capitals in
    // lower case.
    static QString foldedName(QString name);

    // Whether `name` begins with `prefix`, ASCII case ignored as names are compared. Every name begins
    // with the empty prefix, the empty name too.
    static bool nameBeginsWith(QStringView name, QStringView prefix);

private:
    // Positions below are in units of the text: bytes, or 16-bit units in UTF-16.
    struct Line {
        qsizetype begin = 0;
        qsizetype end = 0;  // where the line break starts
        qsizetype next = 0; // after the line break
    };
    struct KeySearch {
        std::optional<Line> matchingLine;
        qsizetype valueBegin = 0;
        std::optional<Line> lastKeyLine;
    };

    // Where the first section of each of `wanted` (names with ASCII letters in lower case, sorted, each
    // once) starts (its "["), by the name; names that are missing from the file are missing from the
    // result.
    template <typename Text> QHash<QString, qsizetype> findSections(Text text, const QStringList &wanted) const;
    template <typename Text> std::optional<qsizetype> findSection(Text text, QStringView section) const;
    void appendSectionName(QString &names, QByteArrayView text, qsizetype begin, qsizetype end) const;
    void appendSectionName(QString &names, QStringView text, qsizetype begin, qsizetype end) const;
    template <typename Text> static Line lineAt(Text text, qsizetype begin);
    template <typename Text> bool nameMatches(Text text, qsizetype begin, qsizetype end, const QString &wanted) const;
    // The first key named `wanted` (ASCII capitals folded) in the section whose "[" is at `section`.
    template <typename Text> KeySearch findKey(Text text, qsizetype section, const QString &wanted) const;
    // The value of the line `search` found, as value() gives it.
    std::optional<QString> valueOf(const KeySearch &search) const;
    // keyValues() of the section whose "[" is at `section`.
    template <typename Text>
    QList<std::optional<QString>> keyValuesAt(Text text, qsizetype section, const QStringList &keys) const;
    template <typename Text>
    std::optional<FileSplice> spliceFor(Text text, QStringView section, QStringView key, QStringView value) const;
    // Calls `work` with the text as a QByteArrayView (one-byte encodings) or a QStringView (UTF-16).
    template <typename Work> auto withText(Work &&work) const;
    template <typename Text> std::optional<FileSplice> removalOf(Text text, QStringView section) const;

    // This file in an encoding that its bytes decide for good, whatever an edit puts in or takes out:
    // a UTF-8 file with the UTF-8 mark in front of all its bytes, a CP932 file rewritten whole as
    // UTF-16LE with its mark. Only for those two, whose bytes decide their encoding. Throws
    // SaveRefusal(NotFaithfullyConvertible) for a CP932 file that holds bytes that are no character:
    // the rewrite would change sections no edit touched.
    IniDocument reencoded() const;

    // Whether the file that `splice` of this document gives decides the same encoding as this one.
    bool keepsTheEncoding(const FileSplice &splice) const;
    void findLineBreak();
    QString decoded(qsizetype begin, qsizetype end) const;
    qsizetype byteOffset(qsizetype unit) const;

    QByteArray bytes_;
    TextEncoding encoding_;
    qsizetype contentBegin_; // after the byte order mark
    QString utf16Text_;      // a UTF-16 file's units after the mark
    QByteArray lineBreak_;   // the file's first line break, encoded
};
