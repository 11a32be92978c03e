/*
 * Turns a rule into the values of its keys in the errand file and back again. storedKeys() and
 * ruleFromKeys() both rely on the order of repeatKeys(), which KeyIndex mirrors, so these must
 * change together. Reading is strict: it takes only the RRULE forms that rruleText() writes, with
 * their parts in any order, and one bad value makes the whole rule nullopt instead of a rule with
 * other days. The helpers compare with upper case alone, because ruleFromKeys() raises RRULE and
 * HOLIDAYS before it calls them.
 */
#include "repeat_rules/repeat_rule_keys.h"

#include "calendar_rules/day_key.h"
#include "repeat_rules/internal/rrule_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

// Where each key's value sits in repeatKeys() and in what ruleFromKeys() is given.
enum KeyIndex { RruleKey, DtstartKey, UntilKey, HolidaysKey, ExdateKey, TextKey, KeyCount };

struct HolidayWord {
    HolidayHandling holidays;
    const char16_t *word;
};
// One table serves both directions, so a word that holidaysWord() writes is one that holidaysOf()
// reads. The words must stay in upper case, since the file's value is raised before it is
// compared.
constexpr std::array<HolidayWord, 4> holidayWords = {{
    {HolidayHandling::Keep, u"KEEP"},
    {HolidayHandling::PreviousWeekday, u"PREVIOUS"},
    {HolidayHandling::NextWeekday, u"NEXT"},
    {HolidayHandling::Skip, u"SKIP"},
}};

// The text with its ASCII letters in upper case, or nullopt when it holds anything but ASCII: the names
// and values of the keys are ASCII, and RFC 5545 ignores their case.
std::optional<QString> asciiUpper(QStringView text)
{
    QString upper;
    upper.reserve(text.size());
    for (QChar c : text) {
        // Refused here because full Unicode upper-casing maps some foreign letters onto ASCII
        // ones, such as U+017F onto S, and a misspelt name would then pass.
        if (c.unicode() > 0x7F)
            return std::nullopt;
        upper += c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
    }
    return upper;
}

// A whole number written as the program writes one ("25", "-1"): no sign but the minus, no leading zero.
std::optional<int> numberOf(QStringView text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt() also takes "+5" and "05"; both write back as "5", which differs from the text, so
    // they are refused.
    return ok && QString::number(number) == text ? std::optional(number) : std::nullopt;
}

std::optional<Qt::DayOfWeek> weekdayOf(QStringView code)
{
    // Searches through weekdayCode(), so that reading and writing share one table of codes.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        if (weekdayCode(Qt::DayOfWeek(day)) == code)
            return Qt::DayOfWeek(day);
    }
    return std::nullopt;
}

// "TU,FR": in Monday-first order whatever order the file has them in, each once.
std::optional<QList<Qt::DayOfWeek>> weekdaysOf(QStringView list)
{
    QList<Qt::DayOfWeek> days;
    for (QStringView code : list.split(u',')) {
        // A trailing comma, as in "TU,", leaves an empty code, which names no weekday and makes
        // the whole list nullopt.
        const std::optional<Qt::DayOfWeek> day = weekdayOf(code);
        if (!day || days.contains(*day))
            return std::nullopt;
        days << *day;
    }
    std::ranges::sort(days);
    return days;
}

// "2WE,4WE" or "-1FR", in the file's order, each once.
std::optional<QList<RepeatRule::WeekdayOfMonth>> weekdaysOfMonthOf(QStringView list)
{
    QList<RepeatRule::WeekdayOfMonth> days;
    for (QStringView item : list.split(u',')) {
        // The last two characters are the weekday and the rest is the number: "-1FR" gives "-1"
        // and "FR". The minimum keeps chopped() within an item shorter than two characters. A bare
        // "WE" leaves no number and is refused.
        const std::optional<int> nth = numberOf(item.chopped(std::min<qsizetype>(2, item.size())));
        const std::optional<Qt::DayOfWeek> day = weekdayOf(item.right(2));
        if (!nth || !day || !((*nth >= 1 && *nth <= 5) || *nth == -1))
            return std::nullopt;
        const RepeatRule::WeekdayOfMonth weekday{*nth, *day};
        // Number and weekday are compared together: "2WE,4WE" passes, "2WE,2WE" does not.
        if (days.contains(weekday))
            return std::nullopt;
        days << weekday;
    }
    return days;
}

std::optional<int> monthDayOf(QStringView text)
{
    const std::optional<int> day = numberOf(text);
    return day && ((*day >= 1 && *day <= 31) || *day == -1) ? day : std::nullopt;
}

// The RRULE's parts by name, or nullopt for a part without "=", an empty value or a part named twice.
std::optional<QHash<QString, QString>> partsOf(QStringView rrule)
{
    QHash<QString, QString> parts;
    for (QStringView part : rrule.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        // indexOf() gives -1 without an "=" and 0 for an empty name; an "=" in the last place
        // means an empty value. A trailing ";" leaves an empty part, which is refused as well.
        if (equals <= 0 || equals == part.size() - 1)
            return std::nullopt;
        const QString name = part.left(equals).toString();
        if (parts.contains(name))
            return std::nullopt;
        parts.insert(name, part.mid(equals + 1).toString());
    }
    return parts;
}

bool hasExactlyParts(const QHash<QString, QString> &parts, const QSet<QString> &names)
{
    // Sets make the order of the parts irrelevant but let no extra part through: a weekly rule
    // with COUNT=3 must not be read as one that goes on without that limit.
    return QSet<QString>(parts.keyBegin(), parts.keyEnd()) == names;
}

// The days' fields of `rule` (its start read already) from the RRULE, as one of the forms the program
// writes, or nullopt for any other.
std::optional<RepeatRule> withDaysOf(RepeatRule rule, QStringView rrule)
{
    const std::optional<QHash<QString, QString>> parts = partsOf(rrule);
    if (!parts)
        return std::nullopt;
    const QString frequency = parts->value(u"FREQ"_qs);

    if (frequency == u"WEEKLY" && (hasExactlyParts(*parts, {u"FREQ"_qs, u"BYDAY"_qs}) ||
                                   hasExactlyParts(*parts, {u"FREQ"_qs, u"INTERVAL"_qs, u"BYDAY"_qs}))) {
        const std::optional<QList<Qt::DayOfWeek>> days = weekdaysOf(parts->value(u"BYDAY"_qs));
        const bool everyOtherWeek = parts->contains(u"INTERVAL"_qs);
        // INTERVAL may be missing or "2". Even "1", which means the same as weekly, is refused,
        // since the program never writes it.
        if (!days || (everyOtherWeek && parts->value(u"INTERVAL"_qs) != u"2"))
            return std::nullopt;
        rule.kind = everyOtherWeek ? RepeatRule::Kind::EveryOtherWeek : RepeatRule::Kind::Weekly;
        rule.weekdays = *days;
        return rule;
    }
    if (frequency == u"MONTHLY" && hasExactlyParts(*parts, {u"FREQ"_qs, u"BYMONTHDAY"_qs})) {
        const std::optional<int> day = monthDayOf(parts->value(u"BYMONTHDAY"_qs));
        if (!day)
            return std::nullopt;
        rule.kind = RepeatRule::Kind::MonthlyDay;
        rule.monthDay = *day;
        return rule;
    }
    if (frequency == u"MONTHLY" && hasExactlyParts(*parts, {u"FREQ"_qs, u"BYDAY"_qs})) {
        const std::optional<QList<RepeatRule::WeekdayOfMonth>> days = weekdaysOfMonthOf(parts->value(u"BYDAY"_qs));
        if (!days)
            return std::nullopt;
        rule.kind = RepeatRule::Kind::MonthlyWeekday;
        rule.weekdaysOfMonth = *days;
        return rule;
    }
    // numberOf() gives nullopt for a malformed number, and nullopt equals no int, so "BYMONTH=05"
    // is refused even when the start is in May.
    if (frequency == u"YEARLY" && hasExactlyParts(*parts, {u"FREQ"_qs, u"BYMONTH"_qs, u"BYMONTHDAY"_qs})) {
        // The day of the year is the start's; the file names it for other programs' sake and must agree.
        if (numberOf(parts->value(u"BYMONTH"_qs)) != rule.start.month() ||
            numberOf(parts->value(u"BYMONTHDAY"_qs)) != rule.start.day())
            return std::nullopt;
        rule.kind = RepeatRule::Kind::Yearly;
        return rule;
    }
    return std::nullopt;
}

std::optional<HolidayHandling> holidaysOf(QStringView word)
{
    for (const HolidayWord &known : holidayWords) {
        if (word == QStringView(known.word))
            return known.holidays;
    }
    return std::nullopt;
}

QString holidaysWord(HolidayHandling holidays)
{
    for (const HolidayWord &known : holidayWords) {
        if (known.holidays == holidays)
            return QString::fromUtf16(known.word);
    }
    return {};
}

// "20270125,20270225", sorted, each once; the empty text for none.
std::optional<QList<QDate>> skippedDaysOf(QStringView list)
{
    QList<QDate> days;
    // Needed before the split, which would give one empty key for an empty list, to be read as a
    // day.
    if (list.isEmpty())
        return days;
    for (QStringView key : list.split(u',')) {
        const QDate day = dayOfKey(key);
        if (!day.isValid() || days.contains(day))
            return std::nullopt;
        days << day;
    }
    std::ranges::sort(days);
    return days;
}

QString skippedDaysText(const QList<QDate> &days)
{
    QStringList keys;
    for (QDate day : days)
        keys << dayKey(day);
    return keys.join(u',');
}

} // namespace

bool isRepeatSection(const QString &section)
{
    // A nullopt from asciiUpper() equals no string, so a name with other than ASCII among its
    // first seven characters is no repeat's. "repeat-1a" is one, and so is the prefix alone.
    return asciiUpper(section.left(repeatSectionPrefix().size())) == repeatSectionPrefix().toUpper();
}

QString repeatSectionPrefix()
{
    return u"Repeat-"_qs;
}

QStringList repeatKeys()
{
    // storedKeys() and ruleFromKeys() find keys by their place here, and the list window takes the
    // last value for the text, so a new key needs its place in KeyIndex and must not come after
    // the text.
    return {u"RRULE"_qs, u"DTSTART"_qs, u"UNTIL"_qs, u"HOLIDAYS"_qs, u"EXDATE"_qs, u"Youzi"_qs};
}

QList<std::pair<QString, QString>> storedKeys(const RepeatRule &rule)
{
    const QStringList keys = repeatKeys();
    // Made at full size so that each key is set at its own index, whatever the order of the lines
    // below.
    QList<std::pair<QString, QString>> stored(KeyCount);
    stored[RruleKey] = {keys[RruleKey], rruleText(rule)};
    stored[DtstartKey] = {keys[DtstartKey], dayKey(rule.start)};
    // No end is stored as an empty value, which ruleFromKeys() reads back as no end.
    stored[UntilKey] = {keys[UntilKey], rule.end ? dayKey(*rule.end) : QString()};
    stored[HolidaysKey] = {keys[HolidaysKey], holidaysWord(rule.holidays)};
    stored[ExdateKey] = {keys[ExdateKey], skippedDaysText(rule.skippedDays)};
    stored[TextKey] = {keys[TextKey], rule.text};
    return stored;
}

std::optional<RepeatRule> ruleFromKeys(const QList<std::optional<QString>> &values)
{
    // The rule cannot do without these three. A missing UNTIL, EXDATE or text stands for no end,
    // no skipped days and an empty text.
    if (values.size() != KeyCount || !values[RruleKey] || !values[DtstartKey] || !values[HolidaysKey])
        return std::nullopt;
    const std::optional<QString> rrule = asciiUpper(*values[RruleKey]);
    const std::optional<QString> holidaysText = asciiUpper(*values[HolidaysKey]);
    const QString untilText = values[UntilKey].value_or(QString());
    const std::optional<QList<QDate>> skipped = skippedDaysOf(values[ExdateKey].value_or(QString()));
    if (!rrule || !holidaysText || !skipped)
        return std::nullopt;

    RepeatRule rule;
    rule.text = values[TextKey].value_or(QString());
    rule.start = dayOfKey(*values[DtstartKey]);
    // A value that is not a day must still set the end: the check below then finds it invalid and
    // refuses the rule, which would otherwise run on without an end.
    if (!untilText.isEmpty())
        rule.end = dayOfKey(untilText);
    const std::optional<HolidayHandling> holidays = holidaysOf(*holidaysText);
    // An end on the start day itself is allowed.
    if (!rule.start.isValid() || (rule.end && !(rule.end->isValid() && *rule.end >= rule.start)) || !holidays)
        return std::nullopt;
    rule.holidays = *holidays;
    rule.skippedDays = *skipped;
    // Comes last because a yearly RRULE is compared with the start set above.
    return withDaysOf(rule, *rrule);
}
