#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// One day's errand as an event on a calendar server, and an event from the server as a day's errand.
//
// The event is an iCalendar object (RFC 5545): a VCALENDAR holding one VEVENT, as a CalDAV server keeps
// one per resource. The errand's line breaks are CR LF, as the errand file keeps them; the event's
// are the format's escaped newline.

// The UID of the program's own event for `day`: "20261215@hibinowa", the same as the export's, so that
// a day has one event whether it came from an export or from a sync.
QString ownEventUid(QDate day);

// The iCalendar object of `errand` on `day`, built by libical: VCALENDAR with PRODID and VERSION:2.0,
// and one all-day VEVENT with DTSTART;VALUE=DATE of the day, DTEND;VALUE=DATE of the next, the UID
// ownEventUid(day), DTSTAMP `stamp`, the errand's first line as SUMMARY and the lines after it as
// DESCRIPTION (none for a one-line errand; an empty DESCRIPTION for a single empty line after the
// first). Control characters other than the tab and the line breaks are left out, as the format has
// no place for them; a lone CR is taken as a line break. Lines are folded at 75 octets and end in
// CR LF.
QByteArray eventOfErrand(QDate day, const QString &errand, const QDateTime &stamp);

// What an iCalendar object from the server means to the program.
struct EventReading {
    enum class Outcome {
        Taken,     // a single event: `day` and `errand` are what it means
        Recurring, // an RRULE or RDATE, a RECURRENCE-ID, or several VEVENTs (a series and its
                   // exceptions): never taken as one day's errand
        NoEvent,   // iCalendar without a VEVENT (a task, a journal entry)
        Broken,    // not iCalendar that libical reads, not a VCALENDAR, or a VEVENT without a start
    };
    Outcome outcome = Outcome::Broken;
    QDate day;      // Taken: the local date of the start
    QString errand; // Taken: see errandOfEvent
    QString uid;    // Taken and Recurring: the event's UID, empty when it has none
    bool operator==(const EventReading &) const = default;
};

// Reads an iCalendar object. The day is the start's date in the local time zone: a DATE as it is; a
// DATE-TIME in UTC or in its TZID's zone (the object's VTIMEZONE, else the zone of that name) converted
// to local time; a floating one as it is. The errand is SUMMARY, after the start's local time
// "HH:mm " when the start has a time, then each line of DESCRIPTION on a line of its own (CR LF; a
// DESCRIPTION present but empty is one empty line). SUMMARY and DESCRIPTION are taken exactly as
// written, spaces at their ends included. Never throws, whatever the bytes.
//
// errandOfEvent(eventOfErrand(day, e, stamp)) is {Taken, day, e, ownEventUid(day)} for every errand e
// without control characters other than CR LF line breaks and tabs.
EventReading errandOfEvent(const QByteArray &bytes);

// `existing` with its one VEVENT's SUMMARY and DESCRIPTION made those of `errand` (as eventOfErrand
// makes them) and nothing else changed: its time, alarms, location, UID, DTSTAMP and every other
// property and component are kept. A leading "HH:mm " that is the event's own local start time is
// not written into SUMMARY, as errandOfEvent puts it there. nullopt when errandOfEvent(existing) would
// not take it (broken, recurring, no event). The text is libical's writing of the object, so its
// lines may be folded or ordered otherwise than in `existing`.
std::optional<QByteArray> updatedEvent(const QByteArray &existing, const QString &errand);
