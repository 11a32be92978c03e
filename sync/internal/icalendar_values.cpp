/*
 * Converts Qt values to libical's and back, and cleans errand text for use in events.
 */
#include "sync/internal/icalendar_values.h"

icaltimetype icalDateOf(QDate day)
{
    icaltimetype date = icaltime_null_date();
    date.year = day.year();
    date.month = day.month();
    date.day = day.day();
    return date;
}

QByteArray icalTextOf(icalcomponent *component)
{
    char *text = icalcomponent_as_ical_string_r(component);
    // Copied first: the buffer belongs to the caller and is freed next.
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

QStringList icalErrandLines(const QString &errand)
{
    QString text = errand;
    // CR LF first, or "a\r\nb" would become three lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text.removeIf([](QChar c) { return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7F; });
    return text.split(u'\n');
}
