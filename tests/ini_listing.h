#pragma once

// What tests ask of an errand file beyond single values: its sections and their keys, listed by a
// plain reading of the whole decoded text, apart from the program's own index. The program itself
// never lists them.

#include "errand_file/internal/file_splice.h"
#include "errand_file/internal/text_encoding.h"

#include <QList>
#include <QStringList>

struct IniListing {
    struct Section {
        QString name;
        QStringList keys;
    };
    QList<Section> sections; // every section, in file order

    explicit IniListing(const QByteArray &fileBytes)
    {
        const TextEncoding encoding = TextEncoding::of(fileBytes);
        const QString text = encoding.decode(QByteArrayView(fileBytes).sliced(encoding.byteOrderMark().size()));
        for (const QString &line : lines(text)) {
            const QString content = trimmed(line);
            if (content.startsWith(u'[')) {
                const qsizetype closing = content.indexOf(u']');
                sections.append({trimmed(content.mid(1, closing < 0 ? -1 : closing - 1)), {}});
            } else if (!sections.isEmpty() && !content.startsWith(u';') && content.contains(u'=')) {
                sections.last().keys.append(trimmed(content.left(content.indexOf(u'='))));
            }
        }
    }

    // Each name once, as its first section spells it; names match without regard to ASCII case.
    QStringList sectionNames() const
    {
        QStringList names;
        for (const Section &section : sections) {
            if (!contains(names, section.name))
                names.append(section.name);
        }
        return names;
    }

    // The keys of the first section of that name.
    QStringList keyNames(const QString &name) const
    {
        for (const Section &section : sections) {
            if (sameName(section.name, name))
                return section.keys;
        }
        return {};
    }

    static bool sameName(const QString &a, const QString &b) { return folded(a) == folded(b); }

private:
    // CR LF, CR and LF each end a line. (QRegularExpression would refuse text with lone surrogates.)
    static QStringList lines(const QString &text)
    {
        QStringList result{QString()};
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                result.append(QString());
            } else {
                result.last().append(text[i]);
            }
        }
        return result;
    }
    static QString trimmed(const QString &text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
            ++begin;
        while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        return text.mid(begin, end - begin);
    }
    static QString folded(QString name)
    {
        for (QChar &c : name) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return name;
    }
    static bool contains(const QStringList &names, const QString &name)
    {
        return std::any_of(names.begin(), names.end(), [&](const QString &other) { return sameName(other, name); });
    }
};

// The bytes a splice stands for.
inline QByteArray appliedSplice(const FileSplice &splice)
{
    QByteArray bytes;
    for (const QByteArrayView piece : splice.pieces())
        bytes.append(piece);
    return bytes;
}
