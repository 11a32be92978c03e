#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QDate>
#include <QList>

// The rule's own days from `first` to `last` (both included), in date order: RFC 5545 recurrence from the
// rule's start to its end, before any holiday handling or skipped day, expanded by libical's iterator
// started near `first`, so that a span years after the start costs what one near it does. A rule without
// well-formed days (rrule_text.h) has none, and so has one whose start lies outside the years below.
QList<QDate> ownDaysOfRule(const RepeatRule &rule, QDate first, QDate last);

// The first and the last day a rule can give: libical 3.0.16 counts the days before 15 October 1582 by
// the Julian calendar (as ICU, which it counts with, does), where QDate and the calendar count by the
// Gregorian one, and its iterator gives nothing after 2582.
QDate firstDayOfRules();
QDate lastDayOfRules();
