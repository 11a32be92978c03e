#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QString>

// The rule's RRULE value as the errand file keeps it and libical reads it, without UNTIL (the file keeps
// the end under a key of its own): "FREQ=WEEKLY;BYDAY=TU,FR", "FREQ=MONTHLY;BYDAY=2WE,4WE", … Written
// from the fields as they are, whether or not they make a rule with days (see hasWellFormedDays).
QString rruleText(const RepeatRule &rule);

// The two letters RFC 5545 names a weekday with ("MO" … "SU").
QString weekdayCode(Qt::DayOfWeek day);

// Whether the fields that give the rule's days can: a valid start, at least one weekday where the kind
// takes weekdays, a month day 1–31 or -1, each nth 1–5 or -1. A rule without them has no days.
bool hasWellFormedDays(const RepeatRule &rule);
