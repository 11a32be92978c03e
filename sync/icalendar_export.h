#pragma once

#include "errand_file/dated_errand.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The errands as an iCalendar file (RFC 5545, VERSION:2.0) that other calendars import: one all-day
// VEVENT per day with DTSTART;VALUE=DATE, a DTSTAMP of `stamp`, the errand's first line as SUMMARY and
// its whole text as DESCRIPTION (line breaks as the format's escaped newline, never a carriage
// return; control characters other than the tab left out, as the format has no place for them), and
// a UID that names the day only ("20261215@hibinowa"), so that importing a later export
// updates each day's event instead of adding a second one. An empty errand is left out. The text is
// built by libical, which folds long lines, escapes the text and ends lines with CR LF.
QByteArray icalendarOf(const QList<DatedErrand> &errands, const QDateTime &stamp);

// Writes icalendarOf(errands, now) to `path` in one step (a temporary file renamed over it) and
// returns how many days it holds. Throws AppError("<path> に書き込めません\n<reason>") when any write
// or the final rename fails, a write cut short by a full disk included; the file at `path` is then
// left as it was.
int exportIcalendar(const QString &path, const QList<DatedErrand> &errands);
