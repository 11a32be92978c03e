#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QDate>
#include <QList>

// The days from `first` to `last` (both included) on which `rule` falls, in date order, each once:
// the rule's own days (RFC 5545 recurrence, expanded by libical's iterator: a 31st or a February 29
// that a month lacks gives no day), from its start to its end, each moved or dropped by its holiday
// handling with Japan's national holidays (national_holidays.h), then the skipped days left out.
// Two days that move onto one day give it once. Costs time in proportion to the span, not to how far
// it lies from the start. A rule gives days from 1583 to 2582 only, and none at all when it starts
// outside those years (ruleFault() says so) or lacks what gives its days (no weekday, a month day 0).
QList<QDate> repeatOccurrences(const RepeatRule &rule, QDate first, QDate last);

// Whether `day` is a day off for the holiday handling: a Saturday, a Sunday or a national holiday.
bool isDayOff(QDate day);
