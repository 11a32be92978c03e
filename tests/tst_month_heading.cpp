#include "calendar_rules/month_heading.h"

#include <QTest>

#include <climits>

class MonthHeadingTest : public QObject {
    Q_OBJECT
private slots:
    void heading_data();
    void heading();
    void everyMonthHasOneOrTwoEras();
    void yearsFarAway_data();
    void yearsFarAway();
};

void MonthHeadingTest::heading_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("heading");

    QTest::newRow("2026-12") << 2026 << 12 << u"2026年12月　令和8年"_qs;
    QTest::newRow("2026-01") << 2026 << 1 << u"2026年1月　令和8年"_qs;

    // Before the Gregorian calendar, the Gregorian year alone.
    QTest::newRow("1872-12") << 1872 << 12 << u"1872年12月"_qs;
    QTest::newRow("1868-01, 明治 not shown yet") << 1868 << 1 << u"1868年1月"_qs;
    QTest::newRow("1873-01, the first with an era") << 1873 << 1 << u"1873年1月　明治6年"_qs;

    // 明治 → 大正 on 30 July 1912.
    QTest::newRow("1912-06") << 1912 << 6 << u"1912年6月　明治45年"_qs;
    QTest::newRow("1912-07, both") << 1912 << 7 << u"1912年7月　明治45年／大正元年"_qs;
    QTest::newRow("1912-08") << 1912 << 8 << u"1912年8月　大正元年"_qs;
    QTest::newRow("1913-01") << 1913 << 1 << u"1913年1月　大正2年"_qs;

    // 大正 → 昭和 on 25 December 1926: 昭和元年 lasted a week.
    QTest::newRow("1926-11") << 1926 << 11 << u"1926年11月　大正15年"_qs;
    QTest::newRow("1926-12, both") << 1926 << 12 << u"1926年12月　大正15年／昭和元年"_qs;
    QTest::newRow("1927-01") << 1927 << 1 << u"1927年1月　昭和2年"_qs;

    // 昭和 → 平成 on 8 January 1989.
    QTest::newRow("1988-12") << 1988 << 12 << u"1988年12月　昭和63年"_qs;
    QTest::newRow("1989-01, both") << 1989 << 1 << u"1989年1月　昭和64年／平成元年"_qs;
    QTest::newRow("1989-02") << 1989 << 2 << u"1989年2月　平成元年"_qs;
    QTest::newRow("1990-01") << 1990 << 1 << u"1990年1月　平成2年"_qs;

    // 平成 → 令和 on 1 May 2019, the first of the month: the month is 令和's alone.
    QTest::newRow("2019-04") << 2019 << 4 << u"2019年4月　平成31年"_qs;
    QTest::newRow("2019-05, on the 1st") << 2019 << 5 << u"2019年5月　令和元年"_qs;
    QTest::newRow("2019-12") << 2019 << 12 << u"2019年12月　令和元年"_qs;
    QTest::newRow("2020-01") << 2020 << 1 << u"2020年1月　令和2年"_qs;

    QTest::newRow("1945-08") << 1945 << 8 << u"1945年8月　昭和20年"_qs;
    QTest::newRow("2000-02") << 2000 << 2 << u"2000年2月　平成12年"_qs;
    QTest::newRow("2099-12") << 2099 << 12 << u"2099年12月　令和81年"_qs;

    // Years written as they are, however short or long.
    QTest::newRow("year 1") << 1 << 1 << u"1年1月"_qs;
    QTest::newRow("year 999") << 999 << 10 << u"999年10月"_qs;
    QTest::newRow("year 9999") << 9999 << 12 << u"9999年12月　令和7981年"_qs;
    QTest::newRow("year 10000") << 10000 << 1 << u"10000年1月　令和7982年"_qs;

    // No such month.
    QTest::newRow("month 0") << 2026 << 0 << QString();
    QTest::newRow("month 13") << 2026 << 13 << QString();
}

void MonthHeadingTest::heading()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, heading);

    QCOMPARE(monthHeadingText(year, month), heading);
}

// From 1873 to 2100 each month shows one era, and two only in the three months in which an era began
// after the 1st.
void MonthHeadingTest::everyMonthHasOneOrTwoEras()
{
    QStringList monthsWithTwoEras;
    for (int year = 1873; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QString heading = monthHeadingText(year, month);
            const QString eras = heading.section(u'\u3000', 1);
            QVERIFY2(!eras.isEmpty() && eras.count(u'年') == eras.count(u'／') + 1, qPrintable(heading));
            if (eras.contains(u'／'))
                monthsWithTwoEras << u"%1-%2"_qs.arg(year).arg(month);
        }
    }
    QCOMPARE(monthsWithTwoEras, (QStringList{u"1912-7"_qs, u"1926-12"_qs, u"1989-1"_qs}));
}

void MonthHeadingTest::yearsFarAway_data()
{
    QTest::addColumn<int>("year");

    QTest::newRow("year 0") << 0;
    QTest::newRow("year -1") << -1;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX - 1") << INT_MAX - 1;
}

// Any year gives a heading that begins with the year as it is, and never fails.
void MonthHeadingTest::yearsFarAway()
{
    QFETCH(int, year);

    QVERIFY(monthHeadingText(year, 12).startsWith(QString::number(year) + u"年12月"_qs));
}

QTEST_GUILESS_MAIN(MonthHeadingTest)
#include "tst_month_heading.moc"
