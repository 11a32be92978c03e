#include "sync/internal/event_written_text.h"

#include <QList>

namespace {

// RFC 5545 3.1: a line break followed by one space or tab continues the line.
QByteArray unfolded(const QByteArray &object)
{
    QByteArray text = object;
    text.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    return text;
}

// Where the value of a content line begins: after the first colon outside a quoted parameter value.
qsizetype valueStart(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i + 1;
    }
    return -1;
}

QByteArrayView propertyName(QByteArrayView line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    return line.first(end);
}

QString unescaped(QByteArrayView value)
{
    QByteArray text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text.append(value[i]);
            continue;
        }
        const char next = value[++i];
        if (next == 'n' || next == 'N')
            text.append('\n');
        else if (next == '\\' || next == ';' || next == ',')
            text.append(next);
        else
            text.append('\\').append(next);
    }
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QString> eventTextAsWritten(const QByteArray &object, QByteArrayView name)
{
    const QByteArray text = unfolded(object);
    int depth = 0;
    int eventDepth = -1; // the depth of the first VEVENT's own lines, once it has begun
    for (QByteArrayView line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArrayView lineName = propertyName(line);
        if (lineName.compare("BEGIN", Qt::CaseInsensitive) == 0) {
            ++depth;
            if (eventDepth < 0 && line.sliced(lineName.size()).compare(":VEVENT", Qt::CaseInsensitive) == 0)
                eventDepth = depth;
        } else if (lineName.compare("END", Qt::CaseInsensitive) == 0) {
            if (depth == eventDepth)
                return std::nullopt; // the first VEVENT ended without it
            --depth;
        } else if (depth == eventDepth && lineName.compare(name, Qt::CaseInsensitive) == 0) {
            const qsizetype start = valueStart(line);
            if (start >= 0)
                return unescaped(line.sliced(start));
        }
    }
    return std::nullopt;
}
