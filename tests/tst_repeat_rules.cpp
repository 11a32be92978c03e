/*
 * Tests the rules of repeats without any window: on which days a rule falls, how it is written to
 * and read from its keys, how it is put into words, and which faults keep it from being saved.
 * Small builders make the rules, and tables of rows pair them with the expected result. Days are
 * checked in three ways: against lists written out by hand, against a long expansion cut to a
 * month view, and against the published holidays. The keys are checked in both directions, and
 * unreadable ones must be refused whole.
 */
#include "repeat_rules/repeat_occurrences.h"
#include "repeat_rules/repeat_rule_keys.h"
#include "repeat_rules/repeat_rule_words.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <iterator>

using Kind = RepeatRule::Kind;
using Handling = HolidayHandling;

namespace {

// The builders the tables are written with: a rule of each kind with the errand 「用事」.
RepeatRule weekly(QList<Qt::DayOfWeek> days, QDate start, Handling holidays = Handling::Keep)
{
    // The other builders start from this one and then set their own kind, so the text, the start
    // and the handling are filled in one place. The end and the skipped days stay at the defaults
    // of RepeatRule unless endingOn() or skipping() sets them.
    RepeatRule rule;
    rule.text = u"用事"_qs;
    rule.kind = Kind::Weekly;
    rule.weekdays = days;
    rule.start = start;
    rule.holidays = holidays;
    return rule;
}

// Has the same weekdays as a weekly rule; the start also decides which of the two alternating
// weeks counts.
RepeatRule everyOtherWeek(QList<Qt::DayOfWeek> days, QDate start, Handling holidays = Handling::Keep)
{
    RepeatRule rule = weekly(days, start, holidays);
    rule.kind = Kind::EveryOtherWeek;
    return rule;
}

// A day of -1 means the last day of the month; a day from 1 to 31 is taken as it is, and months
// without it are passed over.
RepeatRule monthlyDay(int day, QDate start, Handling holidays = Handling::Keep)
{
    RepeatRule rule = weekly({}, start, holidays);
    rule.kind = Kind::MonthlyDay;
    rule.monthDay = day;
    return rule;
}

// Each entry is an ordinal and a weekday: {2, Qt::Wednesday} is the second Wednesday, and -1
// stands for the month's last one.
RepeatRule monthlyWeekday(QList<RepeatRule::WeekdayOfMonth> days, QDate start, Handling holidays = Handling::Keep)
{
    RepeatRule rule = weekly({}, start, holidays);
    rule.kind = Kind::MonthlyWeekday;
    rule.weekdaysOfMonth = days;
    return rule;
}

// There is no month or day to give, because a yearly rule takes both from its start.
RepeatRule yearly(QDate start, Handling holidays = Handling::Keep)
{
    RepeatRule rule = weekly({}, start, holidays);
    rule.kind = Kind::Yearly;
    return rule;
}

// Takes the rule by value and returns the changed copy, as the next two do, so the calls can be
// nested and a rule shared between rows stays as it was.
RepeatRule endingOn(RepeatRule rule, QDate end)
{
    rule.end = end;
    return rule;
}

RepeatRule skipping(RepeatRule rule, QList<QDate> days)
{
    rule.skippedDays = days;
    return rule;
}

RepeatRule withText(RepeatRule rule, const QString &text)
{
    rule.text = text;
    return rule;
}

// Days are compared as one line of text, so a failing row prints the dates themselves. An empty
// list gives an empty text, which is what the rows expecting no day at all compare with.
QString isoDays(const QList<QDate> &days)
{
    QStringList texts;
    for (QDate day : days)
        texts << day.toString(Qt::ISODate);
    return texts.join(u' ');
}

// The Cabinet Office's published holidays of 1970–2026, one "YYYY-MM-DD,name" line each.
QSet<QDate> publishedHolidays()
{
    // A file that cannot be opened gives an empty set; the caller's check of the count turns that
    // into a failure. The path is put together at compile time from HIBINOWA_TEST_DATA.
    QFile file(QStringLiteral(HIBINOWA_TEST_DATA "/holidays/holidays-1970-2026.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QDate> holidays;
    // The date is what stands before the first comma, so the name and any carriage return after it
    // play no part.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        holidays.insert(QDate::fromString(line.left(line.indexOf(u',')), Qt::ISODate));
    return holidays;
}

// A section's values in the order of repeatKeys(), each given; an absent key is a null QString.
QList<std::optional<QString>> sectionValues(const QStringList &values)
{
    // Null and empty are different things here: a null text becomes nullopt, a key that is not in
    // the section, while a text that is merely empty stays a key with an empty value.
    QList<std::optional<QString>> section;
    for (const QString &value : values)
        section << (value.isNull() ? std::nullopt : std::optional(value));
    return section;
}

} // namespace

class RepeatRulesTest : public QObject {
    Q_OBJECT
private slots:
    void occurrences_data();
    void occurrences();
    void aSpanFarFromTheStartGivesTheDaysOfTheWholeExpansion_data();
    void aSpanFarFromTheStartGivesTheDaysOfTheWholeExpansion();
    void everyDayRuleMeetsThePublishedHolidays_data();
    void everyDayRuleMeetsThePublishedHolidays();
    void storedKeys_data();
    void storedKeys();
    void readableVariants_data();
    void readableVariants();
    void unreadableKeys_data();
    void unreadableKeys();
    void repeatSections_data();
    void repeatSections();
    void words_data();
    void words();
    void faults_data();
    void faults();
};

// A row gives a rule, the first and last day asked for, both included, and the days that must come
// back in order.
void RepeatRulesTest::occurrences_data()
{
    QTest::addColumn<RepeatRule>("rule");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("days"); // ISO dates, space-separated

    const QDate y2019(2019, 1, 1), end2019(2019, 12, 31);
    const QDate y2020(2020, 1, 1), end2020(2020, 12, 31);
    const QDate y2026(2026, 1, 1), end2026(2026, 12, 31);

    // 2019: the ten days off from 27 April to 6 May, 改元 on 1 May.
    QTest::newRow("2019 給料日 25日, 前の平日")
        << monthlyDay(25, y2019, Handling::PreviousWeekday) << y2019 << end2019
        << u"2019-01-25 2019-02-25 2019-03-25 2019-04-25 2019-05-24 2019-06-25 2019-07-25 2019-08-23 2019-09-25 "
           "2019-10-25 2019-11-25 2019-12-25"_qs;
    // 25 May is a Saturday and goes on to Monday the 27th; 25 August is a Sunday and goes on to
    // Monday the 26th. The other ten days are working days and stay.
    QTest::newRow("2019 25日, 次の平日")
        << monthlyDay(25, y2019, Handling::NextWeekday) << y2019 << end2019
        << u"2019-01-25 2019-02-25 2019-03-25 2019-04-25 2019-05-27 2019-06-25 2019-07-25 2019-08-26 2019-09-25 "
           "2019-10-25 2019-11-25 2019-12-25"_qs;
    // 1 January goes on to the 2nd. 1 May lies inside the ten days off and has to go on to Tuesday
    // the 7th, so moving by a day or two, or just past a weekend, is not enough.
    QTest::newRow("2019 1日, 次の平日: 元日 and the enthronement")
        << monthlyDay(1, y2019, Handling::NextWeekday) << y2019 << end2019
        << u"2019-01-02 2019-02-01 2019-03-01 2019-04-01 2019-05-07 2019-06-03 2019-07-01 2019-08-01 2019-09-02 "
           "2019-10-01 2019-11-01 2019-12-02"_qs;
    // 30 April is a day off because it stands between two holidays. Going back from it passes the
    // 29th, Sunday and Saturday, and ends on Friday the 26th.
    QTest::newRow("2019 末日, 前の平日: 4/30 a 休日")
        << monthlyDay(-1, y2019, Handling::PreviousWeekday) << y2019 << end2019
        << u"2019-01-31 2019-02-28 2019-03-29 2019-04-26 2019-05-31 2019-06-28 2019-07-31 2019-08-30 2019-09-30 "
           "2019-10-31 2019-11-29 2019-12-31"_qs;
    // None of these Fridays is a day off, so the handling must leave all twelve where they are.
    QTest::newRow("2019 最終金曜, 前の平日")
        << monthlyWeekday({{-1, Qt::Friday}}, y2019, Handling::PreviousWeekday) << y2019 << end2019
        << u"2019-01-25 2019-02-22 2019-03-29 2019-04-26 2019-05-31 2019-06-28 2019-07-26 2019-08-30 2019-09-27 "
           "2019-10-25 2019-11-29 2019-12-27"_qs;
    // 27 April lies before the span, yet its moved day, 7 May, lies inside it. The search
    // therefore has to begin with rule days earlier than the first day asked for.
    QTest::newRow("May 2019, 27日 次の平日: 4/27 moved in across ten days off")
        << monthlyDay(27, y2019, Handling::NextWeekday) << QDate(2019, 5, 1) << QDate(2019, 5, 31)
        << u"2019-05-07 2019-05-27"_qs;
    // The same in the other direction: 6 May lies after the span and moves back to 26 April, so
    // rule days beyond the last day asked for count too. 6 April is a Saturday and gives Friday
    // the 5th.
    QTest::newRow("April 2019, 6日 前の平日: 5/6 moved in across ten days off")
        << monthlyDay(6, y2019, Handling::PreviousWeekday) << QDate(2019, 4, 1) << QDate(2019, 4, 30)
        << u"2019-04-05 2019-04-26"_qs;

    // 2020: 海の日, スポーツの日 and 山の日 moved for the Olympics.
    QTest::newRow("2020 23日, 次の平日: 7/23 and 7/24 holidays")
        << monthlyDay(23, y2020, Handling::NextWeekday) << y2020 << end2020
        << u"2020-01-23 2020-02-25 2020-03-23 2020-04-23 2020-05-25 2020-06-23 2020-07-27 2020-08-24 2020-09-23 "
           "2020-10-23 2020-11-24 2020-12-23"_qs;
    // 10 August is a Monday holiday, so going back also crosses the weekend and ends on Friday the
    // 7th. 10 May, a Sunday, gives Friday the 8th, and 10 October, a Saturday, gives the 9th.
    QTest::newRow("2020 10日, 前の平日: 8/10 山の日")
        << monthlyDay(10, y2020, Handling::PreviousWeekday) << y2020 << end2020
        << u"2020-01-10 2020-02-10 2020-03-10 2020-04-10 2020-05-08 2020-06-10 2020-07-10 2020-08-07 2020-09-10 "
           "2020-10-09 2020-11-10 2020-12-10"_qs;
    // The fourth Friday of July is the 24th, a holiday, and is dropped without a substitute.
    // Eleven days remain, and July has none.
    QTest::newRow("2020 第4金曜, その日はなし: 7/24 スポーツの日")
        << monthlyWeekday({{4, Qt::Friday}}, y2020, Handling::Skip) << y2020 << end2020
        << u"2020-01-24 2020-02-28 2020-03-27 2020-04-24 2020-05-22 2020-06-26 2020-08-28 2020-09-25 2020-10-23 "
           "2020-11-27 2020-12-25"_qs;

    // The month's days that not every month has.
    QTest::newRow("2026 第5水曜: four months have one") << monthlyWeekday({{5, Qt::Wednesday}}, y2026) << y2026
                                                        << end2026 << u"2026-04-29 2026-07-29 2026-09-30 2026-12-30"_qs;
    // Two of the 24 Wednesdays are holidays and drop out: 11 February, the second of its month,
    // and 23 September, the fourth. The two ordinals of one rule come back merged in date order.
    QTest::newRow("2026 資源ゴミ 第2・第4水曜, その日はなし")
        << monthlyWeekday({{2, Qt::Wednesday}, {4, Qt::Wednesday}}, y2026, Handling::Skip) << y2026 << end2026
        << u"2026-01-14 2026-01-28 2026-02-25 2026-03-11 2026-03-25 2026-04-08 2026-04-22 2026-05-13 2026-05-27 "
           "2026-06-10 2026-06-24 2026-07-08 2026-07-22 2026-08-12 2026-08-26 2026-09-09 2026-10-14 2026-10-28 "
           "2026-11-11 2026-11-25 2026-12-09 2026-12-23"_qs;
    QTest::newRow("2024 末日, a leap year")
        << monthlyDay(-1, QDate(2024, 1, 1)) << QDate(2024, 1, 1) << QDate(2024, 12, 31)
        << u"2024-01-31 2024-02-29 2024-03-31 2024-04-30 2024-05-31 2024-06-30 2024-07-31 2024-08-31 2024-09-30 "
           "2024-10-31 2024-11-30 2024-12-31"_qs;
    // The rule began in a leap year, but the last day is worked out for each month afresh: 28
    // here, although its first February had 29.
    QTest::newRow("February 2026 末日, a common year")
        << monthlyDay(-1, QDate(2024, 1, 1)) << QDate(2026, 2, 1) << QDate(2026, 2, 28) << u"2026-02-28"_qs;
    // The start need not be one of the rule's days. Counting begins on 15 March, and the first day
    // it meets is the 31st.
    QTest::newRow("家賃 末日 started mid-month") << monthlyDay(-1, QDate(2026, 3, 15)) << QDate(2026, 3, 1)
                                                 << QDate(2026, 5, 31) << u"2026-03-31 2026-04-30 2026-05-31"_qs;
    // A month without a 31st is left out; its occurrence is not pulled back to the 30th. That is
    // what sets this rule apart from 末日.
    QTest::newRow("2026 31日: the months that have one")
        << monthlyDay(31, y2026) << y2026 << end2026
        << u"2026-01-31 2026-03-31 2026-05-31 2026-07-31 2026-08-31 2026-10-31 2026-12-31"_qs;
    // In a common year the repeat does not come at all, neither on 28 February nor on 1 March.
    QTest::newRow("毎年2月29日 in leap years only") << yearly(QDate(2024, 2, 29)) << QDate(2023, 1, 1)
                                                    << QDate(2032, 12, 31) << u"2024-02-29 2028-02-29 2032-02-29"_qs;
    // 14 March 2020 is a Saturday and goes to Monday the 16th; in 2021 it is a Sunday and goes to
    // the 15th. The move is made anew from the 14th each year and does not carry over.
    QTest::newRow("誕生日 毎年3月14日, 次の平日")
        << yearly(QDate(2020, 3, 14), Handling::NextWeekday) << QDate(2020, 1, 1) << QDate(2023, 12, 31)
        << u"2020-03-16 2021-03-15 2022-03-14 2023-03-14"_qs;

    // 毎月6日 in May 2026: Saturday the 2nd, Sunday, two holidays and a 振替休日 on the 6th.
    const RepeatRule sixth = monthlyDay(6, y2026);
    const QDate may(2026, 5, 1), endOfMay(2026, 5, 31);
    QTest::newRow("May 2026 6日, そのまま") << sixth << may << endOfMay << u"2026-05-06"_qs;
    // One rule is copied and only its handling changed, so the rows below differ in nothing else.
    // Going back from Wednesday the 6th ends on Friday the 1st, going on ends on Thursday the 7th.
    RepeatRule moved = sixth;
    moved.holidays = Handling::PreviousWeekday;
    QTest::newRow("May 2026 6日, 前の平日") << moved << may << endOfMay << u"2026-05-01"_qs;
    moved.holidays = Handling::NextWeekday;
    QTest::newRow("May 2026 6日, 次の平日") << moved << may << endOfMay << u"2026-05-07"_qs;
    moved.holidays = Handling::Skip;
    QTest::newRow("May 2026 6日, その日はなし") << moved << may << endOfMay << QString();

    // 隔週: weeks counted from the start's week, Monday first.
    QTest::newRow("通院 隔週木曜 across a year's end")
        << everyOtherWeek({Qt::Thursday}, QDate(2026, 12, 24)) << QDate(2026, 12, 1) << QDate(2027, 2, 28)
        << u"2026-12-24 2027-01-07 2027-01-21 2027-02-04 2027-02-18"_qs;
    // Monday 21 December belongs to the start's week but comes before the start, so it is not
    // shown. The next week that counts begins on 4 January and has both days.
    QTest::newRow("隔週月・木曜 started on a Thursday")
        << everyOtherWeek({Qt::Monday, Qt::Thursday}, QDate(2026, 12, 24)) << QDate(2026, 12, 1) << QDate(2027, 2, 5)
        << u"2026-12-24 2027-01-04 2027-01-07 2027-01-18 2027-01-21 2027-02-01 2027-02-04"_qs;
    // Weeks begin on Monday, so the start's week runs from 21 to 27 December and its Sunday is the
    // 27th. With weeks from Sunday the first one shown would be 3 January.
    QTest::newRow("隔週日曜 started on a Thursday: that week's Sunday first")
        << everyOtherWeek({Qt::Sunday}, QDate(2026, 12, 24)) << QDate(2026, 12, 1) << QDate(2027, 2, 28)
        << u"2026-12-27 2027-01-10 2027-01-24 2027-02-07 2027-02-21"_qs;
    // The start is the Monday of the week from 28 December to 3 January, so that week's Sunday
    // already lies in the next year.
    QTest::newRow("隔週日曜 started on a Monday")
        << everyOtherWeek({Qt::Sunday}, QDate(2026, 12, 28)) << QDate(2026, 12, 1) << QDate(2027, 1, 31)
        << u"2027-01-03 2027-01-17 2027-01-31"_qs;
    // From 24 December 2026 to 3 January 2030 there are 1106 days, exactly 79 times 14. A count
    // begun afresh at the year or at the span could land on the wrong week.
    QTest::newRow("隔週木曜 three years on")
        << everyOtherWeek({Qt::Thursday}, QDate(2026, 12, 24)) << QDate(2030, 1, 1) << QDate(2030, 2, 28)
        << u"2030-01-03 2030-01-17 2030-01-31 2030-02-14 2030-02-28"_qs;
    // The same over nine centuries: Thursday 7 January 2500 lies 328720 days after the start,
    // 23480 times 14. Century years without a leap day must not shift the weeks.
    QTest::newRow("隔週木・日曜 from 1600, in 2500")
        << everyOtherWeek({Qt::Thursday, Qt::Sunday}, QDate(1600, 1, 6)) << QDate(2500, 1, 1) << QDate(2500, 2, 28)
        << u"2500-01-07 2500-01-10 2500-01-21 2500-01-24 2500-02-04 2500-02-07 2500-02-18 2500-02-21"_qs;
    QTest::newRow("燃えるゴミ 火・金曜, そのまま")
        << weekly({Qt::Tuesday, Qt::Friday}, y2026) << QDate(2026, 1, 1) << QDate(2026, 1, 20)
        << u"2026-01-02 2026-01-06 2026-01-09 2026-01-13 2026-01-16 2026-01-20"_qs;
    // Monday 12 January is a holiday and drops out; the Mondays around it stay.
    QTest::newRow("月曜, その日はなし: 成人の日") << weekly({Qt::Monday}, y2026, Handling::Skip) << QDate(2026, 1, 1)
                                                  << QDate(2026, 1, 31) << u"2026-01-05 2026-01-19 2026-01-26"_qs;

    // The start and the end bound the rule's own days; the days shown may lie beyond them.
    QTest::newRow("UNTIL on the rule's day") << endingOn(monthlyDay(25, y2026), QDate(2026, 4, 25)) << y2026 << end2026
                                             << u"2026-01-25 2026-02-25 2026-03-25 2026-04-25"_qs;
    // The end is the last day on which the rule may fall. With the 24th, the occurrence of 25
    // April is gone, while the row above keeps it with the 25th.
    QTest::newRow("UNTIL the day before the rule's day") << endingOn(monthlyDay(25, y2026), QDate(2026, 4, 24)) << y2026
                                                         << end2026 << u"2026-01-25 2026-02-25 2026-03-25"_qs;
    // 25 April is a Saturday and would be shown on Friday the 24th, which is the end itself. The
    // end is compared with the rule's own day, the 25th, so the occurrence is dropped all the
    // same.
    QTest::newRow("UNTIL the moved day, not the rule's day")
        << endingOn(monthlyDay(25, y2026, Handling::PreviousWeekday), QDate(2026, 4, 24)) << y2026 << end2026
        << u"2026-01-23 2026-02-25 2026-03-25"_qs;
    // The start is held against the rule's own day in the same way: 25 April is allowed, and it
    // shows on the 24th, a day before the start.
    QTest::newRow("a start whose day moves before it")
        << monthlyDay(25, QDate(2026, 4, 25), Handling::PreviousWeekday) << y2026 << QDate(2026, 6, 30)
        << u"2026-04-24 2026-05-25 2026-06-25"_qs;
    QTest::newRow("a span before the start")
        << weekly({Qt::Tuesday}, QDate(2026, 6, 1)) << y2026 << QDate(2026, 5, 31) << QString();
    QTest::newRow("a span after the end")
        << endingOn(weekly({Qt::Tuesday}, y2026), QDate(2026, 6, 1)) << QDate(2026, 7, 1) << end2026 << QString();
    // First and last day both belong to the span, so a span of one day can still hold an
    // occurrence.
    QTest::newRow("a one-day span") << weekly({Qt::Tuesday}, y2026) << QDate(2026, 1, 6) << QDate(2026, 1, 6)
                                    << u"2026-01-06"_qs;
    // Such a span gives an empty list, although a Tuesday, the 6th, lies right at its edge.
    QTest::newRow("a span that ends before it begins")
        << weekly({Qt::Tuesday}, y2026) << QDate(2026, 1, 7) << QDate(2026, 1, 6) << QString();

    // The years the rules count in.
    QTest::newRow("the last days of 2582, none after")
        << weekly({Qt::Monday}, QDate(2582, 12, 1)) << QDate(2582, 12, 20) << QDate(2583, 1, 20)
        << u"2582-12-23 2582-12-30"_qs;
    QTest::newRow("the first days of 1583, counted as QDate counts")
        << weekly({Qt::Monday}, QDate(1583, 1, 1)) << QDate(1583, 1, 1) << QDate(1583, 1, 10)
        << u"1583-01-03 1583-01-10"_qs;
    // The start itself has to lie in the counted years. The span here is in 1583, but a start one
    // day too early leaves the rule without any day.
    QTest::newRow("a rule started in 1582 has none")
        << weekly({Qt::Monday}, QDate(1582, 12, 31)) << QDate(1583, 1, 1) << QDate(1583, 1, 31) << QString();
    // A rule that could never be saved still has to give an answer here, and it is an empty list.
    // The same goes for the 0th in the next row.
    QTest::newRow("a rule without a weekday has none") << weekly({}, y2026) << y2026 << end2026 << QString();
    QTest::newRow("a rule on the 0th has none") << monthlyDay(0, y2026) << y2026 << end2026 << QString();

    // Skipped days are the days shown.
    QTest::newRow("a skipped Friday") << skipping(weekly({Qt::Tuesday, Qt::Friday}, y2026), {QDate(2026, 1, 9)})
                                      << QDate(2026, 1, 5) << QDate(2026, 1, 16)
                                      << u"2026-01-06 2026-01-13 2026-01-16"_qs;
    // The rule's day, Saturday 25 April, is shown on Friday the 24th, and skipping the 24th hides
    // it. A skipped day is thus matched after the move.
    QTest::newRow("a skipped moved day") << skipping(monthlyDay(25, y2026, Handling::PreviousWeekday),
                                                     {QDate(2026, 4, 24)})
                                         << QDate(2026, 3, 1) << QDate(2026, 5, 31) << u"2026-03-25 2026-05-25"_qs;
    // Skipping 25 April, the day before any move, changes nothing: the occurrence still shows on
    // the 24th.
    QTest::newRow("a skipped day the rule's day moved from")
        << skipping(monthlyDay(25, y2026, Handling::PreviousWeekday), {QDate(2026, 4, 25)}) << QDate(2026, 3, 1)
        << QDate(2026, 5, 31) << u"2026-03-25 2026-04-24 2026-05-25"_qs;

    // Two days moving onto one give it once, also from beyond the span's end.
    QTest::newRow("土・日曜, 前の平日: each Friday once")
        << weekly({Qt::Saturday, Qt::Sunday}, y2026, Handling::PreviousWeekday) << QDate(2026, 1, 1)
        << QDate(2026, 1, 31) << u"2026-01-02 2026-01-09 2026-01-16 2026-01-23 2026-01-30"_qs;
    // Saturday the 10th and Sunday the 11th would go to Monday the 12th, but that is a holiday, so
    // both end on the 13th. Saturday the 31st goes on to 2 February, outside the span, and is not
    // listed.
    QTest::newRow("土・日曜, 次の平日: each Monday once, 成人の日 on to Tuesday")
        << weekly({Qt::Saturday, Qt::Sunday}, y2026, Handling::NextWeekday) << QDate(2026, 1, 1) << QDate(2026, 1, 31)
        << u"2026-01-05 2026-01-13 2026-01-19 2026-01-26"_qs;
}

void RepeatRulesTest::occurrences()
{
    QFETCH(RepeatRule, rule);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, days);

    QCOMPARE(isoDays(repeatOccurrences(rule, first, last)), days);
}

void RepeatRulesTest::aSpanFarFromTheStartGivesTheDaysOfTheWholeExpansion_data()
{
    QTest::addColumn<RepeatRule>("rule");

    // Twenty years before the first month looked at, and in the middle of a week at the end of a
    // year, so an expansion that lost the rule's phase on the way would show.
    const QDate start(1998, 12, 31);
    QTest::newRow("毎週火・金曜") << weekly({Qt::Tuesday, Qt::Friday}, start, Handling::NextWeekday);
    QTest::newRow("隔週木曜") << everyOtherWeek({Qt::Thursday}, start, Handling::PreviousWeekday);
    QTest::newRow("隔週日曜") << everyOtherWeek({Qt::Sunday}, start);
    QTest::newRow("隔週月・土曜") << everyOtherWeek({Qt::Monday, Qt::Saturday}, start, Handling::NextWeekday);
    QTest::newRow("毎月25日") << monthlyDay(25, start, Handling::PreviousWeekday);
    QTest::newRow("毎月31日") << monthlyDay(31, start, Handling::NextWeekday);
    QTest::newRow("毎月末日") << monthlyDay(-1, start, Handling::Skip);
    QTest::newRow("毎月第2・第4水曜") << monthlyWeekday({{2, Qt::Wednesday}, {4, Qt::Wednesday}}, start);
    QTest::newRow("毎月第5金曜と最終月曜")
        << monthlyWeekday({{5, Qt::Friday}, {-1, Qt::Monday}}, start, Handling::NextWeekday);
    // Starts on its own leap day, because a yearly rule repeats its start's month and day.
    QTest::newRow("毎年2月29日") << yearly(QDate(1996, 2, 29), Handling::PreviousWeekday);
    // The last rule day is 3 May 2023, the end itself. It is a holiday at the head of five days
    // off, so it shows on Monday 8 May, after the end; later views must be empty.
    QTest::newRow("毎年5月3日, with an end")
        << endingOn(yearly(QDate(1999, 5, 3), Handling::NextWeekday), QDate(2023, 5, 3));
}

// What a month view shows, 42 days at a time from every month of 2019 to 2027, is the whole expansion
// from the rule's start cut to those days: the iterator started near the span keeps the rule's phase.
void RepeatRulesTest::aSpanFarFromTheStartGivesTheDaysOfTheWholeExpansion()
{
    QFETCH(RepeatRule, rule);

    // The long span begins before every start in the table and ends after the last view, which
    // reaches to 8 January 2028, so no expected day is cut off.
    const QList<QDate> whole = repeatOccurrences(rule, QDate(1990, 1, 1), QDate(2028, 12, 31));
    QVERIFY(whole.size() > 8); // nine 2月29日, the fewest
    for (QDate first(2019, 1, 1); first.year() <= 2027; first = first.addMonths(1)) {
        // Goes back to the Sunday on or before the 1st: Qt numbers Sunday 7, and the remainder
        // makes it 0. 1 January 2019 is a Tuesday, so two days are taken off, and the view runs
        // from 30 December 2018 to 9 February 2019.
        const QDate firstShown = first.addDays(-(first.dayOfWeek() % 7));
        const QDate lastShown = firstShown.addDays(41);
        QList<QDate> expected;
        std::ranges::copy_if(whole, std::back_inserter(expected),
                             [&](QDate day) { return day >= firstShown && day <= lastShown; });
        // The short expansion must give the same days in the same order as the long one, including
        // days moved into the view from either side of it.
        QCOMPARE(isoDays(repeatOccurrences(rule, firstShown, lastShown)), isoDays(expected));
    }
}

void RepeatRulesTest::everyDayRuleMeetsThePublishedHolidays_data()
{
    QTest::addColumn<Handling>("holidays");
    QTest::addColumn<bool>("daysOffShown");

    // With Keep the rule shows every single day, days off included, so the expected list is the
    // whole calendar.
    QTest::newRow("そのまま") << Handling::Keep << true;
    QTest::newRow("前の平日") << Handling::PreviousWeekday << false;
    QTest::newRow("次の平日") << Handling::NextWeekday << false;
    QTest::newRow("その日はなし") << Handling::Skip << false;
}

// A rule on every day of the week, over 1970–2026: with any handling but そのまま it shows exactly the
// days that are neither weekend nor a published holiday, each once.
void RepeatRulesTest::everyDayRuleMeetsThePublishedHolidays()
{
    QFETCH(Handling, holidays);
    QFETCH(bool, daysOffShown);

    const QSet<QDate> published = publishedHolidays();
    // Stops the test when the data file is missing or cut short; otherwise the comparison would
    // run against a calendar with too few holidays.
    QCOMPARE(published.size(), 903);
    // Ten years older than the span, so the start has no effect on its first days. Having all
    // seven weekdays also makes many rule days move onto one working day, which must still be
    // listed once.
    const RepeatRule everyDay =
        weekly({Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday, Qt::Sunday},
               QDate(1960, 1, 1), holidays);
    QList<QDate> expected;
    for (QDate day(1970, 1, 1); day.year() <= 2026; day = day.addDays(1)) {
        // Qt numbers Saturday 6 and Sunday 7, so this comparison covers the weekend.
        const bool dayOff = day.dayOfWeek() >= Qt::Saturday || published.contains(day);
        // The calendar is checked by itself, day by day, before the expansion. A wrong holiday
        // thus fails here and is not taken for a fault in moving days.
        QCOMPARE(isDayOff(day), dayOff);
        if (daysOffShown || !dayOff)
            expected << day;
    }
    const QList<QDate> shown = repeatOccurrences(everyDay, QDate(1970, 1, 1), QDate(2026, 12, 31));
    // A missing or doubled day changes the count, which this comparison reports before the lists
    // are compared.
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown, expected);
}

void RepeatRulesTest::storedKeys_data()
{
    QTest::addColumn<RepeatRule>("rule");
    QTest::addColumn<QStringList>("values"); // in the order of repeatKeys()

    // A Friday. A start need not fall on a day of its rule: 隔週木曜 and 毎月25日 are both stored with
    // this same date.
    const QDate start(2026, 12, 25);
    QTest::newRow("毎週火・金曜")
        << weekly({Qt::Tuesday, Qt::Friday}, start)
        << QStringList{u"FREQ=WEEKLY;BYDAY=TU,FR"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u"用事"_qs};
    QTest::newRow("毎週 every day")
        << weekly({Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday, Qt::Sunday}, start)
        << QStringList{
               u"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u"用事"_qs};
    // Every other week is no frequency of its own in the file; it is a weekly one with INTERVAL=2.
    QTest::newRow("隔週木曜")
        << everyOtherWeek({Qt::Thursday}, start, Handling::Skip)
        << QStringList{u"FREQ=WEEKLY;INTERVAL=2;BYDAY=TH"_qs, u"20261225"_qs, u""_qs, u"SKIP"_qs, u""_qs, u"用事"_qs};
    // Skipped days go into one value, separated by commas and without spaces, in the same
    // eight-digit form as the start.
    QTest::newRow("給料日 毎月25日, 前の平日, skipped days")
        << withText(
               skipping(monthlyDay(25, start, Handling::PreviousWeekday), {QDate(2027, 1, 25), QDate(2027, 2, 25)}),
               u"給料日"_qs)
        << QStringList{u"FREQ=MONTHLY;BYMONTHDAY=25"_qs, u"20261225"_qs, u""_qs, u"PREVIOUS"_qs,
                       u"20270125,20270225"_qs,          u"給料日"_qs};
    QTest::newRow("毎月末日, 次の平日, an end")
        << endingOn(monthlyDay(-1, start, Handling::NextWeekday), QDate(2028, 12, 31))
        << QStringList{
               u"FREQ=MONTHLY;BYMONTHDAY=-1"_qs, u"20261225"_qs, u"20281231"_qs, u"NEXT"_qs, u""_qs, u"用事"_qs};
    // The ordinal stands directly before the weekday's two letters. BYDAY therefore means plain
    // weekdays in a weekly rule and numbered ones in a monthly rule.
    QTest::newRow("毎月第2・第4水曜")
        << monthlyWeekday({{2, Qt::Wednesday}, {4, Qt::Wednesday}}, start)
        << QStringList{u"FREQ=MONTHLY;BYDAY=2WE,4WE"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u"用事"_qs};
    QTest::newRow("毎月最終金曜")
        << monthlyWeekday({{-1, Qt::Friday}}, start)
        << QStringList{u"FREQ=MONTHLY;BYDAY=-1FR"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u"用事"_qs};
    // The month and the day are written out although the start holds them already. On reading, the
    // two must agree, or the rule counts as unreadable.
    QTest::newRow("毎年2月29日") << yearly(QDate(2028, 2, 29)) << QStringList{u"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"_qs,
                                                                              u"20280229"_qs,
                                                                              u""_qs,
                                                                              u"KEEP"_qs,
                                                                              u""_qs,
                                                                              u"用事"_qs};
    // The line break is handed over as CRLF inside the value, not escaped. An end equal to the
    // start is allowed, as it leaves one day.
    QTest::newRow("a text of two lines, an end on the start")
        << withText(endingOn(yearly(start), start), u"誕生日\r\nケーキ"_qs)
        << QStringList{u"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=25"_qs,
                       u"20261225"_qs,
                       u"20261225"_qs,
                       u"KEEP"_qs,
                       u""_qs,
                       u"誕生日\r\nケーキ"_qs};
    // A rule without text cannot be saved from the dialog, but it is still written with its key
    // and reads back equal.
    QTest::newRow("an empty text")
        << withText(monthlyDay(1, start), QString())
        << QStringList{u"FREQ=MONTHLY;BYMONTHDAY=1"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u""_qs};
}

// What is written, key by key, and that reading it back gives the rule.
void RepeatRulesTest::storedKeys()
{
    QFETCH(RepeatRule, rule);
    QFETCH(QStringList, values);

    // The order of the keys is pinned first, because the tables here give their values by position
    // and not by name.
    QCOMPARE(repeatKeys(),
             (QStringList{u"RRULE"_qs, u"DTSTART"_qs, u"UNTIL"_qs, u"HOLIDAYS"_qs, u"EXDATE"_qs, u"Youzi"_qs}));
    QList<std::pair<QString, QString>> expected;
    for (qsizetype i = 0; i < values.size(); ++i)
        expected.append({repeatKeys().at(i), values.at(i)});
    // The leading :: is needed: inside this class the plain name would find the test function and
    // not the one that writes the keys.
    const QList<std::pair<QString, QString>> stored = ::storedKeys(rule);
    QCOMPARE(stored, expected);

    QList<std::optional<QString>> read;
    for (const auto &[key, value] : stored)
        read << value;
    // Compares the whole rule, so a field that was written wrongly, or not at all, shows up here
    // if the reader cannot restore it.
    QCOMPARE(ruleFromKeys(read), std::optional(rule));
}

void RepeatRulesTest::readableVariants_data()
{
    QTest::addColumn<QStringList>("values"); // a null text: the key is absent
    QTest::addColumn<RepeatRule>("rule");

    const QDate start(2026, 12, 25);
    // Upper and lower case make no difference, neither in the rule nor in the holiday handling.
    QTest::newRow("lower case")
        << QStringList{u"freq=monthly;bymonthday=25"_qs, u"20261225"_qs, u""_qs, u"previous"_qs, u""_qs, u"用事"_qs}
        << monthlyDay(25, start, Handling::PreviousWeekday);
    QTest::newRow("parts in another order")
        << QStringList{u"BYDAY=2WE,-1FR;FREQ=MONTHLY"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs, u""_qs, u"用事"_qs}
        << monthlyWeekday({{2, Qt::Wednesday}, {-1, Qt::Friday}}, start);
    // Friday stands before Tuesday in the value, yet the result must equal a rule built with
    // Tuesday first. The order of the parts does not matter either, even with FREQ last.
    QTest::newRow("interval first, weekdays in another order")
        << QStringList{u"INTERVAL=2;BYDAY=FR,TU;FREQ=WEEKLY"_qs, u"20261225"_qs, u""_qs, u"Skip"_qs, u""_qs, u"用事"_qs}
        << everyOtherWeek({Qt::Tuesday, Qt::Friday}, start, Handling::Skip);
    QTest::newRow("yearly parts in another order") << QStringList{u"BYMONTHDAY=25;BYMONTH=12;FREQ=YEARLY"_qs,
                                                                  u"20261225"_qs,
                                                                  u""_qs,
                                                                  u"KEEP"_qs,
                                                                  u""_qs,
                                                                  u"用事"_qs}
                                                   << yearly(start);
    // The null texts stand for keys that are not there. The rule then has no end, no skipped days
    // and an empty text; RRULE, DTSTART and HOLIDAYS have no such default.
    QTest::newRow("no UNTIL, EXDATE or Youzi keys")
        << QStringList{u"FREQ=WEEKLY;BYDAY=TU"_qs, u"20261225"_qs, QString(), u"KEEP"_qs, QString(), QString()}
        << withText(weekly({Qt::Tuesday}, start), QString());
    // The later day comes first in the value; the rule read from it must equal the one with its
    // days in date order.
    QTest::newRow("skipped days out of order")
        << QStringList{u"FREQ=WEEKLY;BYDAY=TU"_qs, u"20261225"_qs, u""_qs, u"KEEP"_qs,
                       u"20270105,20261229"_qs,    u"用事"_qs}
        << skipping(weekly({Qt::Tuesday}, start), {QDate(2026, 12, 29), QDate(2027, 1, 5)});
}

void RepeatRulesTest::readableVariants()
{
    QFETCH(QStringList, values);
    QFETCH(RepeatRule, rule);

    QCOMPARE(ruleFromKeys(sectionValues(values)), std::optional(rule));
}

// A row replaces one key of a readable section. Whatever the program cannot represent exactly
// makes the whole repeat unreadable, so that a later save cannot write back something simpler than
// what was there.
void RepeatRulesTest::unreadableKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // a null text: the key is absent

    QTest::newRow("FREQ=DAILY") << u"RRULE"_qs << u"FREQ=DAILY"_qs;
    QTest::newRow("FREQ unknown") << u"RRULE"_qs << u"FREQ=FORTNIGHTLY;BYDAY=TU"_qs;
    QTest::newRow("no FREQ") << u"RRULE"_qs << u"BYMONTHDAY=25"_qs;
    // COUNT, BYSETPOS and WKST are ordinary iCalendar parts that a rule here has no place for.
    // Passing over COUNT=3 would turn three payments into an endless repeat, so the rule is
    // refused.
    QTest::newRow("COUNT") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=25;COUNT=3"_qs;
    QTest::newRow("BYSETPOS") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=WE;BYSETPOS=2"_qs;
    // The end belongs in the UNTIL key of the section. An UNTIL part inside the rule is refused,
    // so there is one place for it.
    QTest::newRow("UNTIL in the rule") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=25;UNTIL=20271231"_qs;
    QTest::newRow("WKST") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU;WKST=SU"_qs;
    // Taking the first or the last of two equal parts would silently lose the other weekday.
    QTest::newRow("a part twice") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU;BYDAY=FR"_qs;
    QTest::newRow("a part without a value") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY="_qs;
    QTest::newRow("a part without =") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY"_qs;
    // The semicolon separates parts, so one at the end leaves an empty part, which is refused like
    // any other part without a value.
    QTest::newRow("a trailing ;") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU;"_qs;
    QTest::newRow("spaces") << u"RRULE"_qs << u"FREQ=WEEKLY; BYDAY=TU"_qs;
    // Ignoring case does not stretch to full-width letters; ＴＵ is not TU.
    QTest::newRow("full-width letters") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=ＴＵ"_qs;
    QTest::newRow("weekly with an ordinal") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=2WE"_qs;
    QTest::newRow("weekly with a month day") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU;BYMONTHDAY=1"_qs;
    QTest::newRow("weekly without days") << u"RRULE"_qs << u"FREQ=WEEKLY"_qs;
    QTest::newRow("a weekday twice") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU,TU"_qs;
    QTest::newRow("a weekday unknown") << u"RRULE"_qs << u"FREQ=WEEKLY;BYDAY=TU,XX"_qs;
    // INTERVAL=1 would mean the same as no interval, yet 2 is the one value read. Writing the rule
    // back would drop the part and change the user's line.
    QTest::newRow("INTERVAL=1") << u"RRULE"_qs << u"FREQ=WEEKLY;INTERVAL=1;BYDAY=TU"_qs;
    QTest::newRow("INTERVAL=3") << u"RRULE"_qs << u"FREQ=WEEKLY;INTERVAL=3;BYDAY=TU"_qs;
    QTest::newRow("monthly INTERVAL") << u"RRULE"_qs << u"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=25"_qs;
    // A weekday without an ordinal would mean every Wednesday of the month, which the monthly
    // kinds cannot hold.
    QTest::newRow("monthly, every Wednesday") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=WE"_qs;
    // The ordinals read are 1 to 5 and -1. The rows around this one try the values just outside,
    // 6, 0 and -2, and other spellings of 2.
    QTest::newRow("第6水曜") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=6WE"_qs;
    QTest::newRow("第0水曜") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=0WE"_qs;
    QTest::newRow("the second last Friday") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=-2FR"_qs;
    QTest::newRow("+2WE") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=+2WE"_qs;
    QTest::newRow("02WE") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=02WE"_qs;
    QTest::newRow("a month weekday twice") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=2WE,2WE"_qs;
    QTest::newRow("both BYDAY and BYMONTHDAY") << u"RRULE"_qs << u"FREQ=MONTHLY;BYDAY=2WE;BYMONTHDAY=25"_qs;
    // Month days are 1 to 31 and -1 for the last. 32, 0 and -2 lie just outside, and +25 and 025
    // are refused for their spelling though their value would do.
    QTest::newRow("BYMONTHDAY=32") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=32"_qs;
    QTest::newRow("BYMONTHDAY=0") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=0"_qs;
    QTest::newRow("BYMONTHDAY=-2") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=-2"_qs;
    QTest::newRow("BYMONTHDAY=+25") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=+25"_qs;
    QTest::newRow("BYMONTHDAY=025") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=025"_qs;
    QTest::newRow("two month days") << u"RRULE"_qs << u"FREQ=MONTHLY;BYMONTHDAY=1,15"_qs;
    // The section's start is 25 December, so March, or the 24th in the next row, contradicts it.
    // Which of the two was meant cannot be told.
    QTest::newRow("yearly on another month") << u"RRULE"_qs << u"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=25"_qs;
    QTest::newRow("yearly on another day") << u"RRULE"_qs << u"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24"_qs;
    QTest::newRow("yearly without a month day") << u"RRULE"_qs << u"FREQ=YEARLY;BYMONTH=12"_qs;
    QTest::newRow("yearly by weekday") << u"RRULE"_qs << u"FREQ=YEARLY;BYMONTH=12;BYDAY=-1FR"_qs;
    // An empty value and an absent key are tried apart, as they reach the reader as an empty text
    // and as nullopt. For RRULE and DTSTART both are refused.
    QTest::newRow("an empty rule") << u"RRULE"_qs << u""_qs;
    QTest::newRow("no rule") << u"RRULE"_qs << QString();
    QTest::newRow("no start") << u"DTSTART"_qs << QString();
    QTest::newRow("an empty start") << u"DTSTART"_qs << u""_qs;
    QTest::newRow("a start with dashes") << u"DTSTART"_qs << u"2026-12-25"_qs;
    QTest::newRow("a start with a time") << u"DTSTART"_qs << u"20261225T000000"_qs;
    // Eight digits are not enough; they must name a day that exists. 2026 has no 29 February.
    QTest::newRow("a start on a 13th month") << u"DTSTART"_qs << u"20261325"_qs;
    QTest::newRow("a start on 2026-02-29") << u"DTSTART"_qs << u"20260229"_qs;
    QTest::newRow("an end of four digits") << u"UNTIL"_qs << u"2027"_qs;
    // One day before the section's start, 25 December 2026. An end on the start itself is
    // readable.
    QTest::newRow("an end before the start") << u"UNTIL"_qs << u"20261224"_qs;
    // UNTIL and EXDATE may be absent, but the holiday handling may not, since none of its four
    // values is taken for granted.
    QTest::newRow("no holidays") << u"HOLIDAYS"_qs << QString();
    QTest::newRow("holidays unknown") << u"HOLIDAYS"_qs << u"ALWAYS"_qs;
    QTest::newRow("holidays in Japanese") << u"HOLIDAYS"_qs << u"前の平日"_qs;
    QTest::newRow("a skipped day of seven digits") << u"EXDATE"_qs << u"2027012"_qs;
    // The comma leaves an empty last entry, and that is no date, so the whole list is refused.
    QTest::newRow("a trailing comma") << u"EXDATE"_qs << u"20270125,"_qs;
    QTest::newRow("a skipped day twice") << u"EXDATE"_qs << u"20270125,20270125"_qs;
    QTest::newRow("a skipped day with a time") << u"EXDATE"_qs << u"20270125T000000"_qs;
}

// A section that is the program's own but for one key's value.
void RepeatRulesTest::unreadableKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    QStringList values{
        u"FREQ=WEEKLY;BYDAY=TU"_qs, u"20261225"_qs, u"20271231"_qs, u"KEEP"_qs, u"20270105"_qs, u"用事"_qs};
    // Shows that the section is readable before the change, so the refusal further down can be due
    // to the replaced key alone.
    QVERIFY(ruleFromKeys(sectionValues(values)));
    const qsizetype index = repeatKeys().indexOf(key);
    // A key misspelt in the table would give -1 here, and the assignment below would reach outside
    // the list.
    QVERIFY(index >= 0);
    values[index] = value;
    QCOMPARE(ruleFromKeys(sectionValues(values)), std::nullopt);
}

void RepeatRulesTest::repeatSections_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("isRepeat");

    QTest::newRow("as written") << u"Repeat-3f9a0c12"_qs << true;
    QTest::newRow("another case") << u"REPEAT-x"_qs << true;
    // The prefix alone is enough; nothing has to follow it, and what follows is not checked to be
    // eight hexadecimal digits.
    QTest::newRow("the prefix alone") << u"repeat-"_qs << true;
    QTest::newRow("a day") << u"20261225"_qs << false;
    QTest::newRow("no dash") << u"Repeat"_qs << false;
    // The dash belongs to the prefix, so neither Repeat nor Repeats-1 is taken for a repeat.
    QTest::newRow("a longer word") << u"Repeats-1"_qs << false;
    QTest::newRow("a space before") << u" Repeat-1"_qs << false;
    QTest::newRow("full-width") << u"Ｒepeat-1"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void RepeatRulesTest::repeatSections()
{
    QFETCH(QString, section);
    QFETCH(bool, isRepeat);

    QCOMPARE(isRepeatSection(section), isRepeat);
    // New section names are built on this prefix, so they must be recognised by the same test that
    // finds them on reading.
    QVERIFY(isRepeatSection(repeatSectionPrefix() + u"1"_qs));
}

void RepeatRulesTest::words_data()
{
    QTest::addColumn<RepeatRule>("rule");
    QTest::addColumn<QString>("words");

    const QDate start(2026, 3, 14);
    QTest::newRow("毎週") << weekly({Qt::Tuesday, Qt::Friday}, start) << u"毎週火・金曜"_qs;
    QTest::newRow("毎週, one day") << weekly({Qt::Sunday}, start) << u"毎週日曜"_qs;
    QTest::newRow("隔週") << everyOtherWeek({Qt::Thursday}, start) << u"隔週木曜"_qs;
    QTest::newRow("隔週, two days") << everyOtherWeek({Qt::Monday, Qt::Saturday}, start) << u"隔週月・土曜"_qs;
    QTest::newRow("毎月25日, 前の平日") << monthlyDay(25, start, Handling::PreviousWeekday)
                                        << u"毎月25日（土日祝なら前の平日）"_qs;
    QTest::newRow("毎月1日, 次の平日") << monthlyDay(1, start, Handling::NextWeekday)
                                       << u"毎月1日（土日祝なら次の平日）"_qs;
    QTest::newRow("末日") << monthlyDay(-1, start) << u"毎月末日"_qs;
    QTest::newRow("第2・第4水曜") << monthlyWeekday({{2, Qt::Wednesday}, {4, Qt::Wednesday}}, start)
                                  << u"毎月第2・第4水曜"_qs;
    // The ordinals are put in ascending order for the words, whatever order the rule holds them
    // in.
    QTest::newRow("第4・第2水曜 in the rule's order")
        << monthlyWeekday({{4, Qt::Wednesday}, {2, Qt::Wednesday}}, start) << u"毎月第2・第4水曜"_qs;
    QTest::newRow("最終金曜") << monthlyWeekday({{-1, Qt::Friday}}, start) << u"毎月最終金曜"_qs;
    // Entries are grouped by weekday, Monday first, with the last one after the numbered ones
    // inside a group. The two Mondays thus share one 月曜 although the Thursday comes first in the
    // rule.
    QTest::newRow("two weekdays of the month")
        << monthlyWeekday({{3, Qt::Thursday}, {-1, Qt::Monday}, {1, Qt::Monday}}, start)
        << u"毎月第1・最終月曜と第3木曜"_qs;
    // The month and the day in the words come from the start, the only place where a yearly rule
    // has them.
    QTest::newRow("毎年, その日はなし") << yearly(start, Handling::Skip) << u"毎年3月14日（土日祝はなし）"_qs;
    QTest::newRow("an end") << endingOn(monthlyDay(25, start, Handling::PreviousWeekday), QDate(2027, 12, 31))
                            << u"毎月25日（土日祝なら前の平日）、2027年12月31日まで"_qs;
    // With Keep there is no remark in brackets about days off, and the end follows the rule
    // directly.
    QTest::newRow("an end, そのまま") << endingOn(weekly({Qt::Tuesday}, start), QDate(2027, 1, 5))
                                      << u"毎週火曜、2027年1月5日まで"_qs;
}

void RepeatRulesTest::words()
{
    QFETCH(RepeatRule, rule);
    QFETCH(QString, words);

    QCOMPARE(ruleInWords(rule), words);
}

void RepeatRulesTest::faults_data()
{
    QTest::addColumn<RepeatRule>("rule");
    QTest::addColumn<QString>("fault"); // empty: the rule can be saved

    // A Friday, the day before the May days off of 2026. The rows below with dates from 4 to 12
    // May are worked out from it.
    const QDate start(2026, 5, 1);
    QTest::newRow("a good rule") << weekly({Qt::Tuesday}, start) << QString();
    QTest::newRow("an empty text") << withText(weekly({Qt::Tuesday}, start), QString())
                                   << u"用事を入力してください。"_qs;
    QTest::newRow("a text of spaces and a line break")
        << withText(weekly({Qt::Tuesday}, start), u" 　\r\n"_qs) << u"用事を入力してください。"_qs;
    QTest::newRow("毎週 without a weekday") << weekly({}, start) << u"曜日を選んでください。"_qs;
    QTest::newRow("隔週 without a weekday") << everyOtherWeek({}, start) << u"曜日を選んでください。"_qs;
    // This kind has a list of its own for its weekdays, and so a sentence of its own when that
    // list is empty.
    QTest::newRow("第N曜日 without one") << monthlyWeekday({}, start) << u"第何週の何曜日かを選んでください。"_qs;
    QTest::newRow("no start") << weekly({Qt::Tuesday}, QDate()) << u"始まりの日を選んでください。"_qs;
    QTest::newRow("a start in 1582") << weekly({Qt::Tuesday}, QDate(1582, 12, 31))
                                     << u"始まりの日は1583年から2582年までの日にしてください。"_qs;
    QTest::newRow("a start in 2583") << weekly({Qt::Tuesday}, QDate(2583, 1, 1))
                                     << u"始まりの日は1583年から2582年までの日にしてください。"_qs;
    // The first and the last counted year are both accepted, while the rows above, one day outside
    // on either side, are not.
    QTest::newRow("a start in 1583") << weekly({Qt::Tuesday}, QDate(1583, 1, 1)) << QString();
    // The rule has days until the end of 2582 only. Looking ahead for ten years must make do with
    // those and not report a fault.
    QTest::newRow("a start in 2582, days for a year only") << weekly({Qt::Tuesday}, QDate(2582, 1, 1)) << QString();
    QTest::newRow("an end before the start")
        << endingOn(weekly({Qt::Tuesday}, start), start.addDays(-1)) << u"終わりの日が始まりの日より前です。"_qs;
    QTest::newRow("an end on the start, a rule's day") << endingOn(monthlyDay(1, start), start) << QString();
    // The first Tuesday after the start is 5 May, one day after the end, so the rule would never
    // show. Each date is in order by itself; the fault appears only when the days are worked out.
    QTest::newRow("an end before the rule's first day") << endingOn(weekly({Qt::Tuesday}, start), QDate(2026, 5, 4))
                                                        << u"この繰り返しは終わりの日までに一度も来ません。"_qs;
    // Weekend days are always days off, so with Skip nothing is left. As there is no end to name,
    // the sentence speaks of ten years.
    QTest::newRow("土・日曜, その日はなし") << weekly({Qt::Saturday, Qt::Sunday}, start, Handling::Skip)
                                            << u"この繰り返しは10年のあいだに一度も来ません。"_qs;
    QTest::newRow("土・日曜, 次の平日") << weekly({Qt::Saturday, Qt::Sunday}, start, Handling::NextWeekday)
                                        << QString();
    // Its one rule day before the end is 6 May, a holiday, which Skip drops. The end on the 7th
    // lies before the next one, 6 June.
    QTest::newRow("6日 その日はなし, ending the day after May 2026's")
        << endingOn(monthlyDay(6, start, Handling::Skip), QDate(2026, 5, 7))
        << u"この繰り返しは終わりの日までに一度も来ません。"_qs;
    // 6 May moves back to Friday the 1st, before the start. That still counts as coming once,
    // because the start bounds the rule's own day and not the day shown.
    QTest::newRow("6日 前の平日, the moved day before the start")
        << endingOn(monthlyDay(6, QDate(2026, 5, 6), Handling::PreviousWeekday), QDate(2026, 5, 7)) << QString();
    // The Tuesdays up to the end are the 5th and the 12th, and both are skipped. Skipped days are
    // therefore taken off before the rule is judged to come or not.
    QTest::newRow("every day skipped") << skipping(endingOn(weekly({Qt::Tuesday}, start), QDate(2026, 5, 12)),
                                                   {QDate(2026, 5, 5), QDate(2026, 5, 12)})
                                       << u"この繰り返しは終わりの日までに一度も来ません。"_qs;
}

void RepeatRulesTest::faults()
{
    QFETCH(RepeatRule, rule);
    QFETCH(QString, fault);

    QCOMPARE(ruleFault(rule), fault);
}

// Runs with a core application only, so nothing tested here may need a window or a screen.
QTEST_GUILESS_MAIN(RepeatRulesTest)
#include "tst_repeat_rules.moc"
