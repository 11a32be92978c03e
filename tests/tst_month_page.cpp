/*
 * Checks two value types of the calendar: a month's page, which maps 42 cells to dates and back
 * and gives each cell a fill, and the day keys, which turn a date into eight digits or a number
 * and back. Most tests pair a table of rows with a slot that runs once per row. The page tests
 * derive their expectations from QDate's own arithmetic, and the key tests go both ways, so a
 * conversion and its inverse must agree. No state is shared between the tests.
 */
#include "calendar_rules/day_key.h"
#include "calendar_rules/month_page.h"

#include <QTest>

// The month grid's page as a value: which day each of the 42 cells shows, the cell of each day, the
// designed fills; and the day keys that name days in the errand file and on the cells.
class MonthPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a table by name: the slot ending in _data runs first and fills the rows for
    // the slot without the ending. Renaming one of a pair without the other breaks the link.
    void cellsOfAMonth_data();
    void cellsOfAMonth();
    void emptyPageShowsNoDay();
    void fills_data();
    void fills();
    void dayKeys_data();
    void dayKeys();
    void keysThatNameNoDay_data();
    void keysThatNameNoDay();
};

void MonthPageTest::cellsOfAMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("lastCell");
    // The first cell is the weekday of the 1st counted from Sunday as 0, and the last is that plus
    // the month's length less one: Tuesday is 2, and 2 + 31 - 1 = 32.
    QTest::newRow("December 2026: Tuesday the 1st") << 2026 << 12 << 2 << 32;
    QTest::newRow("February 2026: Sunday the 1st, four rows") << 2026 << 2 << 0 << 27;
    QTest::newRow("February 2024: leap year") << 2024 << 2 << 4 << 32;
    QTest::newRow("August 2026: Saturday the 1st, the 31st in the sixth row") << 2026 << 8 << 6 << 36;
    QTest::newRow("May 2026: Friday the 1st of a 31-day month") << 2026 << 5 << 5 << 35;
    QTest::newRow("January of the year 1") << 1 << 1 << 1 << 31;
    QTest::newRow("December 9999") << 9999 << 12 << 3 << 33;
}

void MonthPageTest::cellsOfAMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    const MonthPage page(year, month);
    QVERIFY(!page.isEmpty());
    QCOMPARE(page.year(), year);
    QCOMPARE(page.month(), month);
    QCOMPARE(page.firstDay(), QDate(year, month, 1));
    QCOMPARE(page.lastDay(), QDate(year, month, 1).addDays(QDate(year, month, 1).daysInMonth() - 1));
    QCOMPARE(page.days().size(), page.firstDay().daysInMonth());
    // Starts one cell before the grid and ends one past it, so out-of-range cells must give an
    // invalid date as the blank ones do.
    for (int cell = -1; cell <= MonthPage::cellCount; ++cell) {
        const QDate day = page.dateAt(cell);
        if (cell < firstCell || cell > lastCell) {
            QVERIFY2(!day.isValid(), qPrintable(QString::number(cell)));
            continue;
        }
        // In December 2026 cell 16 is 14 days after the 1st, so it must show the 15th.
        QCOMPARE(day, page.firstDay().addDays(cell - firstCell));
        // Sunday is column 0.
        QCOMPARE(day.dayOfWeek() % 7, cell % 7);
        QCOMPARE(page.cellOf(day), std::optional<int>(cell));
    }
    // The neighbouring days must give no cell, not one worked out by offset: for February 2026,
    // January 31st would come to -1.
    QCOMPARE(page.cellOf(page.firstDay().addDays(-1)), std::nullopt);
    QCOMPARE(page.cellOf(page.lastDay().addDays(1)), std::nullopt);
    QCOMPARE(page.cellOf(QDate()), std::nullopt);
}

void MonthPageTest::emptyPageShowsNoDay()
{
    const MonthPage page;
    QVERIFY(page.isEmpty());
    QCOMPARE(page.year(), 0);
    QCOMPARE(page.month(), 0);
    QVERIFY(page.days().isEmpty());
    for (int cell = 0; cell < MonthPage::cellCount; ++cell) {
        QVERIFY(!page.dateAt(cell).isValid());
        QCOMPARE(page.fillAt(cell), DesignedFill::NoDay);
    }
    QCOMPARE(page.cellOf(QDate(2026, 12, 17)), std::nullopt);
    QVERIFY(page != MonthPage(2026, 12));
    QVERIFY(MonthPage(2026, 12) == MonthPage(2026, 12));
}

void MonthPageTest::fills_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<DesignedFill>("fill");
    // December 2026: the 1st in cell 2, the 31st in cell 32.
    QTest::newRow("before the 1st, a Sunday's place") << 0 << DesignedFill::NoDay;
    QTest::newRow("the 1st, a Tuesday") << 2 << DesignedFill::Weekday;
    QTest::newRow("the 5th, a Saturday") << 6 << DesignedFill::Saturday;
    QTest::newRow("the 6th, a Sunday") << 7 << DesignedFill::Sunday;
    QTest::newRow("the 31st, a Thursday") << 32 << DesignedFill::Weekday;
    // Cell 34 lies in the Saturday column (34 % 7 = 6), yet a cell without a day must not take the
    // column's fill.
    QTest::newRow("after the 31st, a Saturday's place") << 34 << DesignedFill::NoDay;
    QTest::newRow("the 42nd cell") << 41 << DesignedFill::NoDay;
}

void MonthPageTest::fills()
{
    QFETCH(int, cell);
    QFETCH(DesignedFill, fill);
    QCOMPARE(MonthPage(2026, 12).fillAt(cell), fill);
}

void MonthPageTest::dayKeys_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint32>("tag");
    QTest::newRow("an ordinary day") << QDate(2026, 12, 15) << u"20261215"_qs << 20261215;
    QTest::newRow("a leap day") << QDate(2024, 2, 29) << u"20240229"_qs << 20240229;
    // The number loses the leading zero that the key keeps, so keyOfTag must pad 9991231 back to
    // eight digits.
    QTest::newRow("a year below 1000") << QDate(999, 12, 31) << u"09991231"_qs << 9991231;
    QTest::newRow("the first day") << QDate(1, 1, 1) << u"00010101"_qs << 10101;
    QTest::newRow("the last day") << QDate(9999, 12, 31) << u"99991231"_qs << 99991231;
}

void MonthPageTest::dayKeys()
{
    QFETCH(QDate, day);
    QFETCH(QString, key);
    QFETCH(qint32, tag);
    QCOMPARE(dayKey(day), key);
    QCOMPARE(dayOfKey(key), day);
    QCOMPARE(dayTag(day), tag);
    QCOMPARE(keyOfTag(tag), key);
}

void MonthPageTest::keysThatNameNoDay_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("a cell without a day") << u"00000000"_qs;
    QTest::newRow("seven digits") << u"2026121"_qs;
    QTest::newRow("nine digits") << u"202612150"_qs;
    QTest::newRow("February 30th") << u"20260230"_qs;
    QTest::newRow("month 13") << u"20261301"_qs;
    // Eight characters long, so a length check alone lets it through, and a plain integer
    // conversion would accept the sign.
    QTest::newRow("a sign") << u"+2026121"_qs;
    QTest::newRow("a space") << u"2026 1215"_qs;
    QTest::newRow("full-width digits") << u"２０２６１２１５"_qs;
    QTest::newRow("a name") << u"Settings"_qs;
}

void MonthPageTest::keysThatNameNoDay()
{
    QFETCH(QString, key);
    QVERIFY(!dayOfKey(key).isValid());
}

QTEST_GUILESS_MAIN(MonthPageTest)
#include "tst_month_page.moc"
