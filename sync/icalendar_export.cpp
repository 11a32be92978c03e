#include "sync/icalendar_export.h"

#include "calendar_rules/day_key.h"
#include "errand_file/save_refusal.h"
#include "foundation/app_error.h"
#include "repeat_rules/repeat_occurrences.h"
#include "repeat_rules/repeat_rule_keys.h"
#include "sync/internal/icalendar_values.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <libical/ical.h>
#include <memory>

namespace {

icaltimetype utcTimeOf(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(moment.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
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

// The part of an event both kinds share: its UID, stamp, text and transparency.
icalcomponent *newEvent(const QString &uid, const QDateTime &stamp, QDate start, const QString &errand)
{
    const QStringList lines = icalErrandLines(errand);
    icalcomponent *event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(utcTimeOf(stamp)));
    icalcomponent_add_property(event, icalproperty_new_dtstart(icalDateOf(start)));
    icalcomponent_add_property(event, icalproperty_new_summary(lines.first().toUtf8().constData()));
    // The lines after the first, as the server sync writes them: a phone shows SUMMARY and DESCRIPTION
    // one under the other, so the first line is not repeated there.
    if (lines.size() > 1)
        icalcomponent_add_property(event, icalproperty_new_description(lines.mid(1).join(u'\n').toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    return event;
}

// The rule's own days, before the holiday handling and the skipped days.
QList<QDate> plainDays(const RepeatRule &rule, QDate first, QDate last)
{
    RepeatRule plain = rule;
    plain.holidays = HolidayHandling::Keep;
    plain.skippedDays.clear();
    return repeatOccurrences(plain, first, last);
}

// A repeat as one recurring event, or null when it has no day at all.
icalcomponent *repeatEvent(const ExportedRepeat &repeat, const QDateTime &stamp)
{
    const RepeatRule &rule = repeat.rule;
    const QDate today = stamp.toLocalTime().date();
    const QDate last = std::max(today, rule.start).addYears(5);
    const QList<QDate> own = plainDays(rule, rule.start, last);
    if (own.isEmpty())
        return nullptr;
    const QList<QDate> shown = repeatOccurrences(rule, rule.start, last);

    // Another calendar counts DTSTART as a day of the event whatever the rule says: it is the rule's first.
    icalcomponent *event = newEvent(repeat.section + QStringLiteral("@hibinowa"), stamp, own.front(), rule.text);
    const QString ruleText = storedKeys(rule).front().second;
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(ruleText.toLatin1().constData());
    if (rule.end)
        recurrence.until = icalDateOf(*rule.end);
    icalcomponent_add_property(event, icalproperty_new_rrule(recurrence));

    // Days of the rule that are not shown (moved, dropped, skipped), and days shown that are not the rule's.
    QList<QDate> excluded;
    for (const QDate day : own)
        if (!std::binary_search(shown.cbegin(), shown.cend(), day))
            excluded.append(day);
    for (const QDate day : rule.skippedDays)
        if (day > last && !plainDays(rule, day, day).isEmpty())
            excluded.append(day);
    for (const QDate day : excluded)
        icalcomponent_add_property(event, icalproperty_new_exdate(icalDateOf(day)));
    for (const QDate day : shown) {
        if (std::binary_search(own.cbegin(), own.cend(), day))
            continue;
        icaldatetimeperiodtype added{};
        added.time = icalDateOf(day);
        added.period = icalperiodtype_null_period();
        icalcomponent_add_property(event, icalproperty_new_rdate(added));
    }
    return event;
}

} // namespace

QByteArray icalendarOf(const QList<DatedErrand> &errands, const QDateTime &stamp, const QList<ExportedRepeat> &repeats)
{
    IcalComponent calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Hibinowa//ヒビノワ 1.0//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    for (const DatedErrand &day : errands) {
        if (day.errand.isEmpty() || !day.day.isValid())
            continue;
        icalcomponent_add_component(
            calendar.get(), newEvent(dayKey(day.day) + QStringLiteral("@hibinowa"), stamp, day.day, day.errand));
    }
    for (const ExportedRepeat &repeat : repeats)
        if (icalcomponent *event = repeatEvent(repeat, stamp))
            icalcomponent_add_component(calendar.get(), event);

    return icalTextOf(calendar.get());
}

int exportIcalendar(const QString &path, const QList<DatedErrand> &errands, const QList<ExportedRepeat> &repeats)
{
    const QByteArray bytes = icalendarOf(errands, QDateTime::currentDateTimeUtc(), repeats);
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
