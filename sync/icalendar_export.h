#pragma once

#include "errand_file/dated_errand.h"
#include "repeat_rules/repeat_rule.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The errands as an iCalendar file (RFC 5545, VERSION:2.0) that other calendars import: one all-day
// VEVENT per day with DTSTART;VALUE=DATE, a DTSTAMP of `stamp`, the errand's first line as SUMMARY and
// the lines after it as DESCRIPTION (none for a one-line errand; line breaks as the format's escaped
// newline, never a carriage return; control characters other than the tab left out, as the format has
// no place for them), as the server sync writes a day's event, and
// a UID that names the day only ("20261215@hibinowa"), so that importing a later export
// updates each day's event instead of adding a second one. An empty errand is left out. The text is
// built by libical, which folds long lines, escapes the text and ends lines with CR LF.
//
// Each repeat is one recurring VEVENT, its UID named by its section ("Repeat-3f9a0c12@hibinowa"): DTSTART
// its first day, the rule as RRULE (with UNTIL for an end), EXDATE for each day skipped. Where the holiday
// handling moves or drops a day, which RRULE cannot say, each such day from the start to five years
// after the later of `stamp`'s day and the start is written as dates: EXDATE for the rule's own day, RDATE
// for the day it moves to, so that other calendars show the days the program shows.
struct ExportedRepeat {
    QString section;
    RepeatRule rule;
};
QByteArray icalendarOf(const QList<DatedErrand> &errands, const QDateTime &stamp,
                       const QList<ExportedRepeat> &repeats = {});

// Writes icalendarOf(errands, now, repeats) to `path` in one step (a temporary file renamed over it) and
// returns how many days it holds (repeats not counted). Throws AppError("<path> に書き込めません\n<reason>") when any
// write or the final rename fails, a write cut short by a full disk included; the file at `path` is then left as it
// was.
int exportIcalendar(const QString &path, const QList<DatedErrand> &errands, const QList<ExportedRepeat> &repeats = {});
