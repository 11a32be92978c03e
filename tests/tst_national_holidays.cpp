/*
 * Checks the computed Japanese national holidays against a CSV list for 1970 to 2026 and against
 * hand-written tables for 2027 and for dates where a rule starts, ends or moves.
 * nationalHolidayName answers for one day, with nullopt for an ordinary one; the month and year
 * functions return lists in date order that leave ordinary days out. The CSV comparison runs the
 * day and month functions over the same dates, so they also have to agree with each other.
 */
#include "calendar_rules/national_holidays.h"

#include <QFile>
#include <QMap>
#include <QTest>

namespace {

// The Cabinet Office's published holidays of 1970–2026, one "YYYY-MM-DD,name" line each.
QMap<QDate, QString> publishedHolidays()
{
    QFile file(QStringLiteral(HIBINOWA_TEST_DATA "/holidays/holidays-1970-2026.csv"));
    // A file that does not open gives an empty map, which the size check at the start of the
    // comparison then reports.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QDate, QString> holidays;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Only the first comma splits the line. Trimming the name also removes the carriage return
        // that CRLF line ends would leave.
        const qsizetype comma = line.indexOf(u',');
        holidays.insert(QDate::fromString(line.left(comma), Qt::ISODate), line.mid(comma + 1).trimmed());
    }
    return holidays;
}

QString describe(QDate date, const std::optional<QString> &name)
{
    return date.toString(Qt::ISODate) + u' ' + name.value_or(u"(none)"_qs);
}

} // namespace

// Lets QCOMPARE show the holidays of two lists that differ.
char *toString(const NationalHoliday &holiday)
{
    // The result is a newly allocated array that QCOMPARE frees with delete[]; a pointer into the
    // temporary string would dangle.
    return QTest::toString(describe(holiday.date, holiday.name));
}

class NationalHolidaysTest : public QObject {
    Q_OBJECT
private slots:
    void everyDayAgreesWithThePublishedList();
    void holidaysOf2027AsPublished();
    void holidayRules_data();
    void holidayRules();
    void yearsOutsideTheLawHaveNoHolidays_data();
    void yearsOutsideTheLawHaveNoHolidays();
};

// Walks 57 years, 684 months, day by day. Differences are collected instead of stopping at the
// first, so a rule that is wrong in several years shows its pattern; the failure text gives the
// full count and at most ten entries.
void NationalHolidaysTest::everyDayAgreesWithThePublishedList()
{
    const QMap<QDate, QString> published = publishedHolidays();
    // Catches a missing or shortened list, which would otherwise look like wrong rules. A repeated
    // date would lower the count too, as the map keeps one entry per date.
    QCOMPARE(published.size(), 903);

    QStringList mismatches;
    for (QDate first(1970, 1, 1); first.year() <= 2026; first = first.addMonths(1)) {
        QStringList publishedOfMonth;
        for (QDate day = first; day.month() == first.month(); day = day.addDays(1)) {
            // contains() is asked first because value() gives an empty string for an absent date,
            // and an optional holding that does not equal nullopt.
            const std::optional<QString> expected =
                published.contains(day) ? std::optional(published.value(day)) : std::nullopt;
            const std::optional<QString> computed = nationalHolidayName(day);
            if (computed != expected)
                mismatches << u"computed "_qs + describe(day, computed) + u", published "_qs + describe(day, expected);
            if (expected)
                publishedOfMonth << describe(day, expected);
        }

        // The whole month at once, as a month is shown.
        QStringList computedOfMonth;
        for (const NationalHoliday &holiday : nationalHolidaysOfMonth(first.year(), first.month()))
            computedOfMonth << describe(holiday.date, holiday.name);
        if (computedOfMonth != publishedOfMonth)
            mismatches << u"computed month ["_qs + computedOfMonth.join(u", ") + u"], published ["_qs +
                              publishedOfMonth.join(u", ") + u']';
    }
    QVERIFY2(mismatches.isEmpty(),
             qPrintable(u"%1 differences, the first: "_qs.arg(mismatches.size()) + mismatches.mid(0, 10).join(u"; ")));
}

// This year lies beyond the CSV list. QList compares by position, so the 17 entries have to stand
// in date order, with the substitute of 22 March right after the holiday on Sunday, 21 March.
void NationalHolidaysTest::holidaysOf2027AsPublished()
{
    const QList<NationalHoliday> published = {
        {QDate(2027, 1, 1), u"元日"_qs},           {QDate(2027, 1, 11), u"成人の日"_qs},
        {QDate(2027, 2, 11), u"建国記念の日"_qs},  {QDate(2027, 2, 23), u"天皇誕生日"_qs},
        {QDate(2027, 3, 21), u"春分の日"_qs},      {QDate(2027, 3, 22), u"振替休日"_qs},
        {QDate(2027, 4, 29), u"昭和の日"_qs},      {QDate(2027, 5, 3), u"憲法記念日"_qs},
        {QDate(2027, 5, 4), u"みどりの日"_qs},     {QDate(2027, 5, 5), u"こどもの日"_qs},
        {QDate(2027, 7, 19), u"海の日"_qs},        {QDate(2027, 8, 11), u"山の日"_qs},
        {QDate(2027, 9, 20), u"敬老の日"_qs},      {QDate(2027, 9, 23), u"秋分の日"_qs},
        {QDate(2027, 10, 11), u"スポーツの日"_qs}, {QDate(2027, 11, 3), u"文化の日"_qs},
        {QDate(2027, 11, 23), u"勤労感謝の日"_qs},
    };
    QCOMPARE(nationalHolidaysOfYear(2027), published);
}

// Many rows pair a date just before a change with one just after it, such as 1965 and 1966 for
// 敬老の日, so that a limit shifted by one year fails.
void NationalHolidaysTest::holidayRules_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name"); // empty: an ordinary day

    // The law's first days.
    QTest::newRow("1948-07-19, the day before the law") << QDate(1948, 7, 19) << QString();
    QTest::newRow("1948-09-23, the first holiday") << QDate(1948, 9, 23) << u"秋分の日"_qs;
    QTest::newRow("1949-01-01") << QDate(1949, 1, 1) << u"元日"_qs;
    QTest::newRow("1959-04-10, a wedding") << QDate(1959, 4, 10) << u"結婚の儀"_qs;
    QTest::newRow("1966-09-15, the first 敬老の日") << QDate(1966, 9, 15) << u"敬老の日"_qs;
    QTest::newRow("1965-09-15, no 敬老の日 yet") << QDate(1965, 9, 15) << QString();
    QTest::newRow("1967-02-11, the first 建国記念の日") << QDate(1967, 2, 11) << u"建国記念の日"_qs;
    QTest::newRow("1966-02-11, no 建国記念の日 yet") << QDate(1966, 2, 11) << QString();

    // Substitutes: none before 12 April 1973; the next day after a Sunday holiday; from 2007 the first
    // day after it that is no holiday.
    QTest::newRow("1960-03-21, no substitute yet") << QDate(1960, 3, 21) << QString();
    // 11 February 1973 was a Sunday, but the rule began only in April, so this Monday stays
    // ordinary. 29 April, also a Sunday, is the first to get a substitute.
    QTest::newRow("1973-02-12, no substitute yet") << QDate(1973, 2, 12) << QString();
    QTest::newRow("1973-04-30, the first substitute") << QDate(1973, 4, 30) << u"振替休日"_qs;
    QTest::newRow("2018-02-12, after 建国記念の日") << QDate(2018, 2, 12) << u"振替休日"_qs;
    // This day also lies between the holidays of 3 and 5 May; the name shows that the substitute
    // goes before the plain 休日.
    QTest::newRow("1998-05-04, after 憲法記念日 on a Sunday") << QDate(1998, 5, 4) << u"振替休日"_qs;
    QTest::newRow("2009-05-04, みどりの日 stays") << QDate(2009, 5, 4) << u"みどりの日"_qs;
    // 3 May 2009 was a Sunday and the 4th and 5th are holidays themselves, so the substitute
    // passes both and lands on Wednesday the 6th. The same happens in 2099.
    QTest::newRow("2009-05-06, past two holidays") << QDate(2009, 5, 6) << u"振替休日"_qs;
    QTest::newRow("2008-05-06, after みどりの日 on a Sunday") << QDate(2008, 5, 6) << u"振替休日"_qs;
    QTest::newRow("2027-03-22, after 春分の日") << QDate(2027, 3, 22) << u"振替休日"_qs;

    // A day between two holidays.
    QTest::newRow("1985-05-04, before the rule") << QDate(1985, 5, 4) << QString();
    // A Sunday between two holidays gets no name, while a Saturday does, as the row for 1991
    // shows. In 1987 the 4th was a substitute for Sunday the 3rd, which leaves 1988 as the first
    // year with this name.
    QTest::newRow("1986-05-04, a Sunday") << QDate(1986, 5, 4) << QString();
    QTest::newRow("1988-05-04, the first") << QDate(1988, 5, 4) << u"休日"_qs;
    QTest::newRow("1991-05-04, a Saturday") << QDate(1991, 5, 4) << u"休日"_qs;
    QTest::newRow("2009-09-22, between 敬老の日 and 秋分の日") << QDate(2009, 9, 22) << u"休日"_qs;
    QTest::newRow("2032-09-21, between 敬老の日 and 秋分の日") << QDate(2032, 9, 21) << u"休日"_qs;
    QTest::newRow("2019-04-30, before the enthronement") << QDate(2019, 4, 30) << u"休日"_qs;
    QTest::newRow("2019-05-01, the enthronement") << QDate(2019, 5, 1) << u"休日（祝日扱い）"_qs;

    // The equinox days, early and late in the formula's range.
    QTest::newRow("1949-03-21") << QDate(1949, 3, 21) << u"春分の日"_qs;
    QTest::newRow("1960-03-20") << QDate(1960, 3, 20) << u"春分の日"_qs;
    QTest::newRow("1960-09-23") << QDate(1960, 9, 23) << u"秋分の日"_qs;
    QTest::newRow("2012-09-22") << QDate(2012, 9, 22) << u"秋分の日"_qs;
    QTest::newRow("2044-03-20") << QDate(2044, 3, 20) << u"春分の日"_qs;
    QTest::newRow("2044-09-22") << QDate(2044, 9, 22) << u"秋分の日"_qs;
    QTest::newRow("2099-03-20") << QDate(2099, 3, 20) << u"春分の日"_qs;
    QTest::newRow("2099-03-21") << QDate(2099, 3, 21) << QString();
    QTest::newRow("2099-09-23") << QDate(2099, 9, 23) << u"秋分の日"_qs;

    // The emperor's birthday with the reigns, and 4/29's names.
    QTest::newRow("1949-04-29") << QDate(1949, 4, 29) << u"天皇誕生日"_qs;
    QTest::newRow("1988-04-29") << QDate(1988, 4, 29) << u"天皇誕生日"_qs;
    QTest::newRow("1988-12-23") << QDate(1988, 12, 23) << QString();
    QTest::newRow("1989-04-29") << QDate(1989, 4, 29) << u"みどりの日"_qs;
    QTest::newRow("1989-12-23") << QDate(1989, 12, 23) << u"天皇誕生日"_qs;
    QTest::newRow("2018-12-24, after the last 12-23") << QDate(2018, 12, 24) << u"振替休日"_qs;
    // The reign changed between the two dates in 2019, so neither 23 February nor 23 December is
    // the birthday that year.
    QTest::newRow("2019-12-23") << QDate(2019, 12, 23) << QString();
    QTest::newRow("2019-02-23") << QDate(2019, 2, 23) << QString();
    QTest::newRow("2020-02-23") << QDate(2020, 2, 23) << u"天皇誕生日"_qs;
    QTest::newRow("2006-04-29") << QDate(2006, 4, 29) << u"みどりの日"_qs;
    QTest::newRow("2007-04-29") << QDate(2007, 4, 29) << u"昭和の日"_qs;
    QTest::newRow("2007-05-04") << QDate(2007, 5, 4) << u"みどりの日"_qs;

    // Days on Mondays, days new and moved.
    QTest::newRow("1999-01-15") << QDate(1999, 1, 15) << u"成人の日"_qs;
    // From 2000 the day is the second Monday of January, so the 15th is ordinary and the 10th
    // takes the name.
    QTest::newRow("2000-01-15") << QDate(2000, 1, 15) << QString();
    QTest::newRow("2000-01-10") << QDate(2000, 1, 10) << u"成人の日"_qs;
    QTest::newRow("2002-07-20") << QDate(2002, 7, 20) << u"海の日"_qs;
    QTest::newRow("2003-07-21") << QDate(2003, 7, 21) << u"海の日"_qs;
    QTest::newRow("2015-08-11") << QDate(2015, 8, 11) << QString();
    QTest::newRow("2016-08-11") << QDate(2016, 8, 11) << u"山の日"_qs;
    QTest::newRow("2020-07-20, moved away") << QDate(2020, 7, 20) << QString();
    QTest::newRow("2020-10-12, moved away") << QDate(2020, 10, 12) << QString();
    QTest::newRow("2021-08-08, moved") << QDate(2021, 8, 8) << u"山の日"_qs;
    QTest::newRow("2022-07-18") << QDate(2022, 7, 18) << u"海の日"_qs;
    QTest::newRow("2050-10-10") << QDate(2050, 10, 10) << u"スポーツの日"_qs;

    // The limits of the computed years.
    QTest::newRow("1947-05-03") << QDate(1947, 5, 3) << QString();
    // The year 1948 is covered only from the law's start in July: the dates from January to May
    // stay ordinary, while November has its holiday.
    QTest::newRow("1948-01-01") << QDate(1948, 1, 1) << QString();
    QTest::newRow("1948-04-29") << QDate(1948, 4, 29) << QString();
    QTest::newRow("1948-05-05") << QDate(1948, 5, 5) << QString();
    QTest::newRow("1948-11-23") << QDate(1948, 11, 23) << u"勤労感謝の日"_qs;
    QTest::newRow("2099-12-23") << QDate(2099, 12, 23) << QString();
    QTest::newRow("2099-05-06, the last substitute") << QDate(2099, 5, 6) << u"振替休日"_qs;
    QTest::newRow("2099-11-23") << QDate(2099, 11, 23) << u"勤労感謝の日"_qs;
    QTest::newRow("2100-01-01") << QDate(2100, 1, 1) << QString();
    QTest::newRow("invalid date") << QDate() << QString();
}

// value_or turns the nullopt of an ordinary day into the empty string that the table uses for it.
void NationalHolidaysTest::holidayRules()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);

    QCOMPARE(nationalHolidayName(date).value_or(QString()), name);
}

// 1947 and 2100 are the direct neighbours of the computed years 1948 to 2099. The distant and
// negative years have to give empty lists as well, not a result extrapolated from the rules.
void NationalHolidaysTest::yearsOutsideTheLawHaveNoHolidays_data()
{
    QTest::addColumn<int>("year");

    QTest::newRow("1947") << 1947;
    QTest::newRow("2100") << 2100;
    QTest::newRow("year 1") << 1;
    QTest::newRow("year 9999") << 9999;
    QTest::newRow("year -1") << -1;
}

// January is the month asked for because 元日 would appear there if a year outside the range were
// let through.
void NationalHolidaysTest::yearsOutsideTheLawHaveNoHolidays()
{
    QFETCH(int, year);

    QVERIFY(nationalHolidaysOfYear(year).isEmpty());
    QVERIFY(nationalHolidaysOfMonth(year, 1).isEmpty());
}

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(NationalHolidaysTest)
#include "tst_national_holidays.moc"
