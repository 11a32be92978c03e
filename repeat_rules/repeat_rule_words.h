#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QString>

// The rule in words, as the list of repeats shows it: 「毎週火・金曜」, 「隔週木曜」,
// 「毎月25日（土日祝なら前の平日）」, 「毎月末日」, 「毎月第2・第4水曜」, 「毎月最終金曜」, 「毎年3月14日」, with
// 「（土日祝なら次の平日）」 or 「（土日祝はなし）」 for the holiday handling (nothing for そのまま) and
// 「、2027年12月31日まで」 for an end. Weekdays of the month are grouped by weekday and joined by 「と」:
// 「毎月第1・最終月曜と第3木曜」.
QString ruleInWords(const RepeatRule &rule);

// What is wrong with `rule`, in a sentence for the user, or the empty text when it can be saved:
// an empty text, no weekday ticked, no start or one outside 1583–2582 (repeat_occurrences.h), an end
// before the start, no day at all in the ten years from its start (or up to its end, when sooner).
QString ruleFault(const RepeatRule &rule);
