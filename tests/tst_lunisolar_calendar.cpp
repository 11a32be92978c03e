/*
 * Compares the computed lunisolar dates, months and 六曜 with values obtained elsewhere. For 1970 to
 * 2026 a table of month beginnings is read from a data file, spread over single days by tableDays,
 * and held against lunisolarDate, lunisolarDates, lunisolarMonthsOfYear and rokuyoOf. Published
 * leap months and new year days carry the check beyond the table, and other tests pin down the
 * first and last supported day. The last test goes beneath the calendar to the positions of sun
 * and moon. The long comparisons collect their differences and fail once at the end, so that a
 * message can show whether one day is off or a whole stretch.
 */
#include "calendar_rules/lunisolar_calendar.h"
#include "calendar_rules/sun_and_moon.h"

#include <QFile>
#include <QMap>
#include <QTest>

#include <cmath>

namespace {

// One row of the table. A month's length is not stored but follows from the next row's first day,
// so the last row serves merely to close the month before it.
struct TableMonth {
    QDate firstDay;
    int month;
    bool leap;
};

// The first days of the lunisolar months of 1970–2026 (see data/kyureki/README.md): one
// "first_day,month" line each after a header, a leap month written 閏6.
QList<TableMonth> tableMonths()
{
    // HIBINOWA_TEST_DATA has to be a string literal defined by the build, since it is joined to
    // the file name at compile time.
    QFile file(QStringLiteral(HIBINOWA_TEST_DATA "/kyureki/month-starts-1970-2026.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TableMonth> months;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1)) {
        const qsizetype comma = line.indexOf(u',');
        // Trimming also removes a CR left over from splitting at LF; with it, toInt would fail and
        // give 0.
        QString month = line.mid(comma + 1).trimmed();
        // The mark is cut off before the number is read: 閏6 becomes month 6 with leap set.
        const bool leap = month.startsWith(u'閏');
        if (leap)
            month.remove(0, 1);
        months.append({QDate::fromString(line.left(comma), Qt::ISODate), month.toInt(), leap});
    }
    return months;
}

// The lunisolar date of every day the table settles: from its first row up to the day before its last
// row (the last month's length is not in it).
QMap<QDate, LunisolarDate> tableDays(const QList<TableMonth> &months)
{
    QMap<QDate, LunisolarDate> days;
    // Stops one row early because each month needs its successor as the end. An empty or
    // single-row table gives no days.
    for (qsizetype i = 0; i + 1 < months.size(); ++i) {
        for (QDate day = months[i].firstDay; day < months[i + 1].firstDay; day = day.addDays(1))
            days.insert(day, {months[i].month, months[i].leap, int(months[i].firstDay.daysTo(day)) + 1});
    }
    return days;
}

// A short text such as 閏6/3 for messages and comparisons. A missing date has a text too, so a
// failed comparison shows it as (none).
QString describe(const std::optional<LunisolarDate> &date)
{
    if (!date)
        return u"(none)"_qs;
    return u"%1%2/%3"_qs.arg(date->leap ? u"閏"_qs : QString(), QString::number(date->month),
                             QString::number(date->day));
}

// The almanacs' table of 六曜 on the first day of each month: 1 and 7 先勝, 2 and 8 友引, … 6 and 12 赤口;
// from there the days run through the cycle in this order.
const QStringList kRokuyoCycle = {u"先勝"_qs, u"友引"_qs, u"先負"_qs, u"仏滅"_qs, u"大安"_qs, u"赤口"_qs};

// Month and day both count from 1, hence the two subtractions. The 30th of the 10th month gives 9
// + 29 = 38, and 38 % 6 = 2 is 先負. The leap flag plays no part: a leap month takes the cycle of
// its number.
QString rokuyoByTheAlmanacTable(const LunisolarDate &date)
{
    return kRokuyoCycle[(date.month - 1 + date.day - 1) % 6];
}

// A fixed offset of nine hours, independent of the machine's own zone.
QDateTime japanTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::OffsetFromUTC, 9 * 3600);
}

QDateTime universalTimeOf(double jd)
{
    // 1970-01-01 00:00 UTC as a Julian day. Julian days begin at noon, so midnight ends in .5:
    // 2440588.0 is twelve hours later, noon of the same date.
    constexpr double kUnixEpochJulianDay = 2440587.5;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((jd - kUnixEpochJulianDay) * 86400000.0)), Qt::UTC);
}

} // namespace

// Stands outside the unnamed namespace because QCOMPARE finds it through the type of its argument,
// and that lookup does not reach into an unnamed namespace. QTest::toString allocates the text,
// and QCOMPARE frees it.
char *toString(const LunisolarDate &date)
{
    return QTest::toString(describe(date));
}

// The slots share no state; those that need the table read it again. Rows come from the _data slot
// in front of the test with the same name.
class LunisolarCalendarTest : public QObject {
    Q_OBJECT
private slots:
    void everyDayAgreesWithTheTable();
    void monthsOfEachYearAgreeWithTheTable();
    void rokuyoOfEveryDayOfTheTable();
    void newMoonsCloseToMidnight_data();
    void newMoonsCloseToMidnight();
    void spansAtOnce_data();
    void spansAtOnce();
    void leapMonthsAfterTheTable_data();
    void leapMonthsAfterTheTable();
    void newYearDaysAfterTheTable_data();
    void newYearDaysAfterTheTable();
    void descriptions_data();
    void descriptions();
    void outsideTheYearsNothing_data();
    void outsideTheYearsNothing();
    void spanOverTheLastYearStopsThere();
    void theMomentsItIsBuiltOn();
};

void LunisolarCalendarTest::everyDayAgreesWithTheTable()
{
    const QMap<QDate, LunisolarDate> table = tableDays(tableMonths());
    QCOMPARE(table.firstKey(), QDate(1970, 1, 8));
    // The last row begins a month on 9 December 2026, so the day before is the last one settled.
    // Together with the first key this shows that the file was read from end to end.
    QCOMPARE(table.lastKey(), QDate(2026, 12, 8));

    QStringList mismatches;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const std::optional<LunisolarDate> computed = lunisolarDate(it.key());
        // An empty optional differs from any value, so a date that could not be computed counts as
        // a difference as well.
        if (computed != it.value())
            mismatches << it.key().toString(Qt::ISODate) + u" computed "_qs + describe(computed) + u", table "_qs +
                              describe(it.value());
    }

    // Each month's grid at once, as the month view asks: six weeks from the Sunday on or before the 1st.
    for (QDate first(1970, 1, 1); first.year() <= 2026; first = first.addMonths(1)) {
        // dayOfWeek runs from Monday 1 to Sunday 7, and the remainder makes Sunday 0. 1 January
        // 1970 is a Thursday, so its grid goes back four days to 28 December 1969.
        const QDate gridStart = first.addDays(-(first.dayOfWeek() % 7));
        const QList<std::optional<LunisolarDate>> grid = lunisolarDates(gridStart, 42);
        QCOMPARE(grid.size(), 42);
        for (int i = 0; i < 42; ++i) {
            const QDate day = gridStart.addDays(i);
            // The first and last grids reach beyond the table; days it does not settle are left
            // out of the comparison.
            if (table.contains(day) && grid[i] != table.value(day))
                mismatches << u"grid of "_qs + first.toString(u"yyyy-MM") + u": "_qs + day.toString(Qt::ISODate) +
                                  u" computed "_qs + describe(grid[i]) + u", table "_qs + describe(table.value(day));
        }
    }
    QVERIFY2(mismatches.isEmpty(),
             qPrintable(u"%1 differences, the first: "_qs.arg(mismatches.size()) + mismatches.mid(0, 10).join(u"; ")));
}

void LunisolarCalendarTest::monthsOfEachYearAgreeWithTheTable()
{
    const QList<TableMonth> table = tableMonths();
    // 705 rows give 704 months of known length. A missing or cut-off file is caught here.
    QCOMPARE(table.size(), 705);

    QStringList mismatches;
    // The years 1970 and 2026 are left out because the table does not cover them from January to
    // December.
    for (int year = 1971; year <= 2025; ++year) {
        QStringList expected;
        for (qsizetype i = 0; i + 1 < table.size(); ++i) {
            const QDate lastDay = table[i + 1].firstDay.addDays(-1);
            // A month belongs to a year if at least one of its days lies in it. One that runs over
            // 31 December is therefore expected in the lists of both years.
            if (table[i].firstDay.year() <= year && lastDay.year() >= year)
                expected << table[i].firstDay.toString(Qt::ISODate) + u' ' + (table[i].leap ? u"閏"_qs : QString()) +
                                QString::number(table[i].month) + u' ' +
                                QString::number(table[i].firstDay.daysTo(table[i + 1].firstDay));
        }
        QStringList computed;
        // Written in the same form as the table's months, for example 2025-07-25 閏6 29. Comparing
        // whole lists also catches a missing, additional or misplaced month.
        for (const LunisolarMonth &month : lunisolarMonthsOfYear(year))
            computed << month.firstDay.toString(Qt::ISODate) + u' ' + (month.leap ? u"閏"_qs : QString()) +
                            QString::number(month.month) + u' ' + QString::number(month.dayCount);
        if (computed != expected)
            mismatches << QString::number(year) + u": computed ["_qs + computed.join(u", ") + u"], table ["_qs +
                              expected.join(u", ") + u']';
    }
    QVERIFY2(mismatches.isEmpty(),
             qPrintable(u"%1 differences, the first: "_qs.arg(mismatches.size()) + mismatches.mid(0, 3).join(u"; ")));
}

void LunisolarCalendarTest::rokuyoOfEveryDayOfTheTable()
{
    const QMap<QDate, LunisolarDate> table = tableDays(tableMonths());
    QStringList mismatches;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // Worked out from the table's date, not from the computed one, so a mistake in the
        // calendar cannot hide in both sides of the comparison.
        const QString expected = rokuyoByTheAlmanacTable(it.value());
        const std::optional<QString> computed = rokuyoOf(it.key());
        if (computed != expected)
            mismatches << it.key().toString(Qt::ISODate) + u' ' + describe(it.value()) + u" computed "_qs +
                              computed.value_or(u"(none)"_qs) + u", expected "_qs + expected;
    }
    QVERIFY2(mismatches.isEmpty(),
             qPrintable(u"%1 differences, the first: "_qs.arg(mismatches.size()) + mismatches.mid(0, 10).join(u"; ")));

    QCOMPARE(rokuyoName({1, false, 1}), u"先勝"_qs);
    // The fields are month, leap and day. A leap 6th month starts with 赤口, just like the ordinary
    // 6th.
    QCOMPARE(rokuyoName({6, true, 1}), u"赤口"_qs);
}

void LunisolarCalendarTest::newMoonsCloseToMidnight_data()
{
    QTest::addColumn<QDateTime>("newMoon");
    QTest::addColumn<LunisolarDate>("dayBefore");

    // Both months before these new moons have 30 days only if the new moon is put on its own side of
    // midnight.
    QTest::newRow("2005-12-02 00:00:56") << japanTime(2005, 12, 2, 0, 0, 56) << LunisolarDate{10, false, 30};
    // The moment is 97 seconds before midnight. Put after it, the month would begin on the 27th,
    // and the 26th would be the 30th day of the first month instead of the first day of the
    // second.
    QTest::newRow("2017-02-26 23:58:23") << japanTime(2017, 2, 26, 23, 58, 23) << LunisolarDate{1, false, 29};
}

void LunisolarCalendarTest::newMoonsCloseToMidnight()
{
    QFETCH(QDateTime, newMoon);
    QFETCH(LunisolarDate, dayBefore);

    // newMoon carries the Japanese offset, so this is the date in Japan, which decides where the
    // month begins.
    const QDate day = newMoon.date();
    QCOMPARE(describe(lunisolarDate(day.addDays(-1))), describe(dayBefore));
    QCOMPARE(lunisolarDate(day)->day, 1);
    QCOMPARE(lunisolarDate(day.addDays(1))->day, 2);

    // The new moon may be reported on its own day and not on a neighbour, close as midnight is.
    QVERIFY(!newMoonOn(day.addDays(-1)));
    QVERIFY(!newMoonOn(day.addDays(1)));
    const std::optional<QDateTime> computed = newMoonOn(day);
    QVERIFY(computed);
    // Positive when the computed moment is late. msecsTo compares instants, so the two values may
    // be in different zones.
    const qint64 errorMilliseconds = newMoon.msecsTo(*computed);
    // Logged on success too, which shows how much of the tolerance is used.
    qInfo("computed %s, %+.1f s from the published moment",
          qPrintable(computed->toOffsetFromUtc(9 * 3600).toString(u"yyyy-MM-dd hh:mm:ss.zzz")),
          errorMilliseconds / 1000.0);
    // The limit is well below the 56 and 97 seconds that separate these moons from midnight, so a
    // result within it is still on the right day.
    QVERIFY2(std::abs(errorMilliseconds) < 20000, "the new moon is off by more than 20 s");
}

// The rows pick spans where counting on from the first day could go wrong: over a leap month, over
// the new year, and from the first supported day. They stay inside the supported years because the
// test demands a date for each day.
void LunisolarCalendarTest::spansAtOnce_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("count");

    QTest::newRow("a six-week grid") << QDate(2025, 6, 29) << 42;
    QTest::newRow("a grid over the new year") << QDate(2025, 11, 30) << 42;
    QTest::newRow("a grid over a leap 11th month") << QDate(2033, 11, 27) << 42;
    QTest::newRow("a whole year") << QDate(2033, 1, 1) << 365;
    QTest::newRow("from the first year on") << QDate(1901, 1, 1) << 42;
    QTest::newRow("one day") << QDate(2026, 12, 15) << 1;
}

// A span at once gives what each day gives alone.
void LunisolarCalendarTest::spansAtOnce()
{
    QFETCH(QDate, first);
    QFETCH(int, count);

    const QList<std::optional<LunisolarDate>> dates = lunisolarDates(first, count);
    QCOMPARE(dates.size(), count);
    for (int i = 0; i < count; ++i) {
        // Needed beside the comparison below: two missing dates would both read (none) and count
        // as equal.
        QVERIFY(dates[i]);
        QCOMPARE(describe(dates[i]), describe(lunisolarDate(first.addDays(i))));
    }
}

void LunisolarCalendarTest::leapMonthsAfterTheTable_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("leapMonth"); // 0: no leap month begins in the year

    // The leap months the almanacs publish; the years between have none.
    const QMap<int, int> published = {{2028, 5}, {2031, 3}, {2033, 11}, {2036, 6}, {2039, 5},
                                      {2042, 2}, {2044, 7}, {2047, 5},  {2050, 3}};
    // Years absent from the map get a row with 0, so the test also proves that they have no leap
    // month.
    for (int year = 2027; year <= 2050; ++year)
        QTest::addRow("%d", year) << year << published.value(year, 0);
}

void LunisolarCalendarTest::leapMonthsAfterTheTable()
{
    QFETCH(int, year);
    QFETCH(int, leapMonth);

    QList<int> leapMonths;
    for (const LunisolarMonth &month : lunisolarMonthsOfYear(year)) {
        // The list of a year includes months that merely reach into it. The leap 11th month begins
        // in December 2033 and ends in January 2034; without the test on its first day it would be
        // counted for 2034 as well.
        if (month.leap && month.firstDay.year() == year)
            leapMonths << month.month;
    }
    // Comparing lists, and not one number, also catches a second leap month in the same year.
    QCOMPARE(leapMonths, leapMonth ? QList<int>{leapMonth} : QList<int>{});
}

void LunisolarCalendarTest::newYearDaysAfterTheTable_data()
{
    QTest::addColumn<QDate>("newYearDay");

    QTest::newRow("2027") << QDate(2027, 2, 7);
    QTest::newRow("2028") << QDate(2028, 1, 27);
    QTest::newRow("2030") << QDate(2030, 2, 3);
}

void LunisolarCalendarTest::newYearDaysAfterTheTable()
{
    QFETCH(QDate, newYearDay);

    QCOMPARE(describe(lunisolarDate(newYearDay)), u"1/1"_qs);
    // The day before must close an ordinary 12th month. Its length is left open, since lunisolar
    // months have 29 or 30 days.
    const std::optional<LunisolarDate> yearsLastDay = lunisolarDate(newYearDay.addDays(-1));
    QVERIFY(yearsLastDay);
    QCOMPARE(yearsLastDay->month, 12);
    QVERIFY(!yearsLastDay->leap);
    QVERIFY(yearsLastDay->day == 29 || yearsLastDay->day == 30);
    // The first day of the first month starts the cycle: (0 + 0) % 6 = 0.
    QCOMPARE(rokuyoOf(newYearDay).value_or(QString()), u"先勝"_qs);
}

void LunisolarCalendarTest::descriptions_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("description");

    QTest::newRow("the table's first day") << QDate(1970, 1, 8) << u"旧暦12月1日 赤口"_qs;
    QTest::newRow("new year 2027") << QDate(2027, 2, 7) << u"旧暦1月1日 先勝"_qs;
    QTest::newRow("a leap month's first day") << QDate(2025, 7, 25) << u"旧暦閏6月1日 赤口"_qs;
    // Counts on from the month's first day, not from the leap month's place in the year: 5 + 2 =
    // 7, and 7 % 6 = 1 is 友引.
    QTest::newRow("a leap month's third day") << QDate(2025, 7, 27) << u"旧暦閏6月3日 友引"_qs;
    QTest::newRow("the month after the leap month") << QDate(2025, 8, 23) << u"旧暦7月1日 先勝"_qs;
    QTest::newRow("a month's 30th day") << QDate(2005, 12, 1) << u"旧暦10月30日 先負"_qs;
    // The cycle restarts with the month. The day before is 先負, and instead of 仏滅 the new month
    // brings 大安, from (10 + 0) % 6 = 4.
    QTest::newRow("the month after a near-midnight new moon") << QDate(2005, 12, 2) << u"旧暦11月1日 大安"_qs;
    QTest::newRow("outside the years") << QDate(2100, 1, 1) << QString();
}

void LunisolarCalendarTest::descriptions()
{
    QFETCH(QDate, day);
    QFETCH(QString, description);

    QCOMPARE(lunisolarDescription(day), description);
}

// Both ends are tested from either side: 1901-01-01 and 2099-12-31 are the first and last days
// with a date. The far years and the invalid date must come back empty as well.
void LunisolarCalendarTest::outsideTheYearsNothing_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("hasDate");

    QTest::newRow("1900-12-31") << QDate(1900, 12, 31) << false;
    QTest::newRow("1901-01-01") << QDate(1901, 1, 1) << true;
    QTest::newRow("2099-12-31") << QDate(2099, 12, 31) << true;
    QTest::newRow("2100-01-01") << QDate(2100, 1, 1) << false;
    QTest::newRow("year 1") << QDate(1, 1, 1) << false;
    QTest::newRow("year 9999") << QDate(9999, 12, 31) << false;
    QTest::newRow("invalid date") << QDate() << false;
}

void LunisolarCalendarTest::outsideTheYearsNothing()
{
    QFETCH(QDate, day);
    QFETCH(bool, hasDate);

    QCOMPARE(lunisolarDate(day).has_value(), hasDate);
    QCOMPARE(rokuyoOf(day).has_value(), hasDate);
    QCOMPARE(lunisolarDescription(day).isEmpty(), !hasDate);
    // For the invalid date, year() is 0, so this asks for the months of the year 0.
    QCOMPARE(lunisolarMonthsOfYear(day.year()).isEmpty(), !hasDate);
    // Inside the years nothing is asserted about new moons, as a day there may or may not have
    // one.
    if (!hasDate)
        QVERIFY(!newMoonOn(day));
}

void LunisolarCalendarTest::spanOverTheLastYearStopsThere()
{
    const QList<std::optional<LunisolarDate>> dates = lunisolarDates(QDate(2099, 12, 20), 42);
    QCOMPARE(dates.size(), 42);
    // The list keeps its full length and the days past the end are empty. 20 December is index 0,
    // so 31 December 2099 is index 11, the last with a date.
    for (int i = 0; i < 42; ++i)
        QCOMPARE(dates[i].has_value(), i < 12);

    const QList<std::optional<LunisolarDate>> before = lunisolarDates(QDate(1900, 12, 20), 42);
    // The mirror case at the lower end: twelve days after 20 December 1900 comes 1 January 1901,
    // so index 12 is the first with a date.
    for (int i = 0; i < 42; ++i)
        QCOMPARE(before[i].has_value(), i >= 12);

    QVERIFY(lunisolarDates(QDate(2026, 1, 1), 0).isEmpty());
    // An invalid first day still gives one empty entry for each day asked for, so callers can
    // index the result by position.
    QVERIFY(lunisolarDates(QDate(), 3).size() == 3 && !lunisolarDates(QDate(), 3).constFirst());
}

// The theories against the worked examples of Meeus' "Astronomical Algorithms" and against published
// moments, so that a wrong coefficient shows here before it moves a month.
void LunisolarCalendarTest::theMomentsItIsBuiltOn()
{
    // Example 49.a: the new moon of February 1977, JDE 2443192.65118.
    QVERIFY(std::abs(newMoonJde(-283) - 2443192.65118) < 0.00002);
    // Example 22.a: Δψ = −3.788" on 1987-04-10 0h TD (from the whole IAU table; ours stops at 0.0015").
    QVERIFY(std::abs(nutationInLongitudeArcseconds(2446895.5) - -3.788) < 0.01);
    // Example 25.b: λ = 199°54'21.818" on 1992-10-13 0h TD.
    const double expectedLongitude = 199.0 + 54.0 / 60 + 21.818 / 3600;
    // The factor 3600 turns degrees into seconds of arc. The sun moves about 0.04 of them per
    // second of time, so the tolerance of 0.1 is worth between two and three seconds.
    QVERIFY2(std::abs(apparentSolarLongitude(2448908.5) - expectedLongitude) * 3600 < 0.1,
             qPrintable(QString::number(apparentSolarLongitude(2448908.5), 'f', 7)));

    // The equinoxes and solstices of 2000 as the almanacs give them, to the minute in UTC.
    const struct {
        // The sun's longitude in degrees: 0 is the March equinox, and the others follow in quarter
        // turns.
        double longitude;
        QDateTime published;
    } seasons[] = {
        {0, QDateTime(QDate(2000, 3, 20), QTime(7, 35), Qt::UTC)},
        {90, QDateTime(QDate(2000, 6, 21), QTime(1, 48), Qt::UTC)},
        {180, QDateTime(QDate(2000, 9, 22), QTime(17, 27), Qt::UTC)},
        {270, QDateTime(QDate(2000, 12, 21), QTime(13, 37), Qt::UTC)},
    };
    for (const auto &season : seasons) {
        // toJulianDay gives a whole number, which as a Julian day means noon. The search therefore
        // starts at most twelve hours from the published moment.
        const double nearJde = terrestrialFromUniversalTime(season.published.date().toJulianDay());
        // The sun's moment comes in terrestrial time and has to be turned back into universal
        // time. In 2000 the two differed by about 64 seconds, more than the 60 allowed below.
        const QDateTime computed =
            universalTimeOf(universalFromTerrestrialTime(momentSunReaches(season.longitude, nearJde)));
        QVERIFY2(std::abs(season.published.secsTo(computed)) <= 60,
                 qPrintable(u"%1°: computed "_qs.arg(season.longitude) + computed.toString(Qt::ISODate)));
    }

    // ΔT is continuous where its polynomials meet.
    for (double year : {1900.0, 1920.0, 1941.0, 1961.0, 1986.0, 2005.0, 2050.0})
        QVERIFY2(std::abs(deltaTSeconds(year - 1e-9) - deltaTSeconds(year)) < 0.1, qPrintable(QString::number(year)));
}

QTEST_GUILESS_MAIN(LunisolarCalendarTest)
#include "tst_lunisolar_calendar.moc"
