#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// How a repeat is kept in the errand file: a section of its own whose name is no date ("Repeat-…",
// which a program that knows only "[YYYYMMDD]" days passes over), with ASCII keys in RFC 5545 syntax:
//
//   [Repeat-3f9a0c12]
//   RRULE=FREQ=MONTHLY;BYMONTHDAY=25
//   DTSTART=20261225
//   UNTIL=20281231            (only with an end)
//   HOLIDAYS=PREVIOUS         (KEEP, PREVIOUS, NEXT or SKIP)
//   EXDATE=20270125,20270225  (only with skipped days)
//   Youzi=給料日              (the text, stored as a day's errand is)
//
// The rules written: FREQ=WEEKLY;BYDAY=TU,FR (毎週), FREQ=WEEKLY;INTERVAL=2;BYDAY=TH (隔週),
// FREQ=MONTHLY;BYMONTHDAY=25 or -1 (末日), FREQ=MONTHLY;BYDAY=2WE,4WE or -1FR,
// FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29 (the start's month and day).

// Whether a section of the errand file is a repeat's: its name begins "Repeat-" (ASCII case ignored).
bool isRepeatSection(const QString &section);
// The text every repeat section's name begins with.
QString repeatSectionPrefix();

// The keys a repeat is kept under, in the order they are written, the text's ("Youzi") last.
QStringList repeatKeys();

// The values to store under repeatKeys() for `rule`, in that order: (key, value) with the value as
// written, except the text, which is the errand as the store takes it. A key the rule has nothing for
// (UNTIL without an end, EXDATE without skipped days) has the empty value.
QList<std::pair<QString, QString>> storedKeys(const RepeatRule &rule);

// The rule that `values` (the value of each of repeatKeys(), in its order; nullopt where the section
// lacks the key) keep, or nullopt when the program cannot read it: a hand edit, a newer version's rule,
// a part it does not write, a bad date. Free, as RFC 5545 has them: the ASCII case of names and values,
// the order of the RRULE's parts, of its weekdays (read Monday first) and of the skipped days (read
// sorted); nothing may be named twice. A section without UNTIL, EXDATE or Youzi has no end, no
// skipped days, the empty text. Reading what storedKeys() gave returns the rule it was given, but for
// the fields its kind does not use, which are read at their defaults.
std::optional<RepeatRule> ruleFromKeys(const QList<std::optional<QString>> &values);
