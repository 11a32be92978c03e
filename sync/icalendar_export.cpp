#include "sync/icalendar_export.h"

#include "calendar_rules/day_key.h"
#include "foundation/app_error.h"

#include <QDateTime>
#include <QSaveFile>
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
        QString text = day.errand;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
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

void exportIcalendar(const QString &path, const QList<DatedErrand> &errands)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(icalendarOf(errands, QDateTime::currentDateTimeUtc())) < 0 ||
        !file.commit())
        throw AppError(QStringLiteral("%1 に書き込めません").arg(path));
}
