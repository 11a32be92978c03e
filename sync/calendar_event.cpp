/*
 * Converts between a day's errand text and an iCalendar object, using libical for the object tree
 * and Qt for dates and zones. Reading and updating share one path: parsedEvent parses the bytes,
 * turns away what cannot stand for one day, works out the local start and joins the start time,
 * SUMMARY and DESCRIPTION into the errand. updatedEvent then edits the tree that parse left
 * behind, while eventOfErrand builds a new one; both write their text through writeErrand. No
 * state is kept between calls.
 */
#include "sync/calendar_event.h"

#include "calendar_rules/day_key.h"
#include "sync/internal/event_written_text.h"
#include "sync/internal/icalendar_values.h"

#include <QStringList>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

namespace {

// Makes `text` (made by `make`) the event's one property of `kind`, or takes every such property away
// for nullopt.
void replaceText(icalcomponent *event, icalproperty_kind kind, const std::optional<QString> &text,
                 icalproperty *(*make)(const char *))
{
    // Asks for the first property again after each removal, so no libical iterator is held across
    // a change to the list.
    while (icalproperty *property = icalcomponent_get_first_property(event, kind)) {
        icalcomponent_remove_property(event, property);
        icalproperty_free(property);
    }
    // The temporary UTF-8 bytes live until the end of this statement, long enough for libical to
    // copy them into the property.
    if (text)
        icalcomponent_add_property(event, make(text->toUtf8().constData()));
}

// `lines` must hold at least one line, as first() is taken unchecked.
void writeErrand(icalcomponent *event, const QStringList &lines)
{
    replaceText(event, ICAL_SUMMARY_PROPERTY, lines.first(), icalproperty_new_summary);
    // One line removes DESCRIPTION, while two lines with an empty second one write an empty
    // DESCRIPTION, so a trailing line break is not lost.
    replaceText(event, ICAL_DESCRIPTION_PROPERTY,
                lines.size() > 1 ? std::optional(lines.mid(1).join(u'\n')) : std::nullopt,
                icalproperty_new_description);
}

// Where an event starts, in local time: a date alone for an all-day event.
struct LocalStart {
    QDate day;
    std::optional<QTime> time;
};

// Tries `tzid` as an IANA name, then as a Windows one, such as "Tokyo Standard Time" for
// Asia/Tokyo. An unknown or empty name gives an invalid zone, which the caller has to check.
QTimeZone zoneNamed(const QByteArray &tzid)
{
    const QTimeZone zone(tzid);
    return zone.isValid() ? zone : QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid));
}

QByteArray startTzid(icalcomponent *event)
{
    icalproperty *start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    icalparameter *tzid = start ? icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER) : nullptr;
    return tzid ? QByteArray(icalparameter_get_tzid(tzid)) : QByteArray();
}

std::optional<LocalStart> localStartOf(icalcomponent *event)
{
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return std::nullopt;
    const QDate date(start.year, start.month, start.day);
    if (!date.isValid())
        return std::nullopt;
    // An all-day date is returned before any zone conversion, which could move it to a
    // neighbouring day.
    if (start.is_date)
        return LocalStart{date, std::nullopt};

    const QTime time(start.hour, start.minute, start.second);
    QDateTime local(date, time); // floating: the same wall time wherever it is read
    // The local day can differ from the written one: 20261215T200000Z read in Tokyo is 05:00 on 16
    // December.
    if (start.zone) {
        // UTC, or a zone libical knows: the object's VTIMEZONE or its own copy of the zone database.
        local = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(start, start.zone));
    } else if (const QTimeZone zone = zoneNamed(startTzid(event)); zone.isValid()) {
        // Reached when libical attached no zone. A TZID that Qt knows is converted here; without
        // one, or with an unknown name, the time stays as floating.
        local = QDateTime(date, time, zone).toLocalTime();
    }
    if (!local.isValid())
        return std::nullopt;
    return LocalStart{local.date(), local.time()};
}

// Reading puts this prefix before SUMMARY and updatedEvent strips the same text, so both must use
// this one format. Seconds are dropped: 09:30:45 gives "09:30 ".
QString startPrefix(const LocalStart &start)
{
    return start.time ? start.time->toString(QStringLiteral("HH:mm ")) : QString();
}

bool isRecurring(icalcomponent *event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) ||
           icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
}

// What libical makes of a value: its spaces and tabs at both ends left out.
QString withoutEndSpaces(const QString &text)
{
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// A text of the event as written, where it is the one libical read with the spaces at its ends that
// libical trims (libical reads an empty value as none).
std::optional<QString> eventText(const QByteArray &bytes, icalcomponent *event, icalproperty_kind kind,
                                 QByteArrayView name)
{
    icalproperty *property = icalcomponent_get_first_property(event, kind);
    icalvalue *value = property ? icalproperty_get_value(property) : nullptr;
    const std::optional<QString> asRead =
        value ? std::optional(QString::fromUtf8(icalvalue_get_text(value))) : std::nullopt;
    const std::optional<QString> asWritten = eventTextAsWritten(bytes, name);
    if (!asWritten)
        return asRead;
    // The raw text is used only when it matches libical's value apart from the end spaces;
    // otherwise libical's reading wins. With no libical value, raw text that is empty or only
    // spaces still counts as present, which keeps an empty DESCRIPTION distinct from a missing
    // one.
    const QString trimmed = withoutEndSpaces(*asWritten);
    const bool agrees = asRead ? trimmed == *asRead : trimmed.isEmpty();
    return agrees ? asWritten : asRead;
}

QString withCrLf(QString text)
{
    // CR LF must shrink to LF first, or its CR would become a second line break. "a\r\nb\rc"
    // passes through "a\nb\nc" to "a\r\nb\r\nc".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(u'\n', QStringLiteral("\r\n"));
}

// The object parsed, and its one VEVENT when errandOfEvent takes it.
struct ParsedEvent {
    IcalComponent calendar;
    // Points into the tree `calendar` owns, so it is usable only as long as that lives; null
    // unless the outcome is Taken.
    icalcomponent *event = nullptr;
    EventReading reading;
};

ParsedEvent parsedEvent(const QByteArray &bytes)
{
    ParsedEvent parsed;
    // The parser takes a C string and would stop at a NUL, reading only part of the object. The
    // outcome stays Broken, its default.
    if (bytes.contains('\0'))
        return parsed;
    parsed.calendar.reset(icalparser_parse_string(bytes.constData()));
    if (!parsed.calendar || icalcomponent_isa(parsed.calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return parsed;

    icalcomponent *calendar = parsed.calendar.get();
    icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    if (!event) {
        parsed.reading.outcome = EventReading::Outcome::NoEvent;
        return parsed;
    }
    const char *uid = icalcomponent_get_uid(event);
    parsed.reading.uid = uid ? QString::fromUtf8(uid) : QString();
    // The UID is already set, so a Recurring reading carries it too.
    if (isRecurring(event) || icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT) > 1) {
        parsed.reading.outcome = EventReading::Outcome::Recurring;
        return parsed;
    }
    const std::optional<LocalStart> start = localStartOf(event);
    if (!start) {
        parsed.reading.uid.clear();
        return parsed;
    }

    QString errand =
        startPrefix(*start) + eventText(bytes, event, ICAL_SUMMARY_PROPERTY, "SUMMARY").value_or(QString());
    if (const std::optional<QString> description = eventText(bytes, event, ICAL_DESCRIPTION_PROPERTY, "DESCRIPTION"))
        errand += u'\n' + *description;
    parsed.event = event;
    parsed.reading.outcome = EventReading::Outcome::Taken;
    parsed.reading.day = start->day;
    parsed.reading.errand = withCrLf(errand);
    return parsed;
}

} // namespace

QString ownEventUid(QDate day)
{
    return dayKey(day) + QStringLiteral("@hibinowa");
}

QByteArray eventOfErrand(QDate day, const QString &errand, const QDateTime &stamp)
{
    IcalComponent calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Hibinowa//ヒビノワ 1.0//JA"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));

    icalcomponent *event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(ownEventUid(day).toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(event, icalproperty_new_dtstart(icalDateOf(day)));
    // DTEND is exclusive: an all-day event on 15 December ends on the 16th.
    icalcomponent_add_property(event, icalproperty_new_dtend(icalDateOf(day.addDays(1))));
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    writeErrand(event, icalErrandLines(errand));
    // The calendar owns the event from here on and frees it with itself.
    icalcomponent_add_component(calendar.get(), event);
    return icalTextOf(calendar.get());
}

EventReading errandOfEvent(const QByteArray &bytes)
{
    return parsedEvent(bytes).reading;
}

std::optional<QByteArray> updatedEvent(const QByteArray &existing, const QString &errand)
{
    ParsedEvent parsed = parsedEvent(existing);
    if (!parsed.event)
        return std::nullopt;
    QStringList lines = icalErrandLines(errand);
    // localStartOf has a value here, because parsedEvent sets `event` only after finding a start.
    const QString prefix = startPrefix(*localStartOf(parsed.event));
    // For a 09:30 event, "09:30 Dentist" is written as "Dentist"; otherwise the next reading would
    // show the time twice. A first line with another time is written whole, and DTSTART stays as
    // it was.
    if (!prefix.isEmpty() && lines.first().startsWith(prefix))
        lines.first().remove(0, prefix.size());
    writeErrand(parsed.event, lines);
    // What libical could not read it marks with X-LIC-ERROR properties: they are not the event's.
    icalcomponent_strip_errors(parsed.calendar.get());
    return icalTextOf(parsed.calendar.get());
}
