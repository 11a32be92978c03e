#include "sync/icalendar_export.h"

#include "calendar_rules/day_key.h"
#include "errand_file/save_refusal.h"
#include "foundation/app_error.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <libical/ical.h>
#include <memory>

namespace {

struct ComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype dateOf(QDate day)
{
    icaltimetype date = icaltime_null_date();
    date.year = day.year();
    date.month = day.month();
    date.day = day.day();
    return date;
}

icaltimetype utcTimeOf(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(moment.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

// An errand as the format's TEXT: line breaks as one newline each, and no control characters but the
// tab (RFC 5545 forbids the others; a NUL would also end the C string libical is handed).
QString eventText(const QString &errand)
{
    QString text = errand;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text.removeIf([](QChar c) { return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7F; });
    return text;
}

// Why the export could not be written, for the second line of the error.
QString refusalReason(const QString &path, bool shortWrite)
{
    if (shortWrite)
        return SaveRefusal(SaveRefusal::Reason::DiskFull).text();
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return SaveRefusal(SaveRefusal::Reason::MissingFolder).text();
    if (!folder.isWritable())
        return SaveRefusal(SaveRefusal::Reason::NoFolderPermission).text();
    return SaveRefusal(SaveRefusal::Reason::OtherFailure).text();
}

[[noreturn]] void throwUnwritable(const QString &path, bool shortWrite)
{
    throw AppError(QStringLiteral("%1 に書き込めません\n%2").arg(path, refusalReason(path, shortWrite)));
}

} // namespace

QByteArray icalendarOf(const QList<DatedErrand> &errands, const QDateTime &stamp)
{
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Hibinowa//ヒビノワ 1.0//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    for (const DatedErrand &day : errands) {
        if (day.errand.isEmpty() || !day.day.isValid())
            continue;
        const QString text = eventText(day.errand);
        const QString uid = dayKey(day.day) + QStringLiteral("@hibinowa");

        icalcomponent *event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(utcTimeOf(stamp)));
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateOf(day.day)));
        icalcomponent_add_property(event, icalproperty_new_summary(text.section(u'\n', 0, 0).toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_description(text.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_component(calendar.get(), event);
    }

    char *text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

int exportIcalendar(const QString &path, const QList<DatedErrand> &errands)
{
    const QByteArray bytes = icalendarOf(errands, QDateTime::currentDateTimeUtc());
    // Unbuffered, so that a write the disk cuts short is seen here, not lost in a flush at the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwUnwritable(path, false);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throwUnwritable(path, true);
    }
    if (!file.commit())
        throwUnwritable(path, false);
    return int(std::count_if(errands.cbegin(), errands.cend(),
                             [](const DatedErrand &day) { return !day.errand.isEmpty() && day.day.isValid(); }));
}
