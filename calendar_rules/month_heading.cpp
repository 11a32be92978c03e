#include "calendar_rules/month_heading.h"

#include <QDate>

namespace {

constexpr int kFirstYearWithEras = 1873;

struct Era {
    const char16_t *name;
    int year;
    int month;
    int day; // the era's first day; its year 1 is the Gregorian year it begins in
};

// In order. 明治 is counted from 1868-01-25 (明治元年 is 1868 entire, by the decree of its start), which
// makes 1873 明治6年.
constexpr Era kEras[] = {
    {u"明治", 1868, 1, 25}, {u"大正", 1912, 7, 30}, {u"昭和", 1926, 12, 25},
    {u"平成", 1989, 1, 8},  {u"令和", 2019, 5, 1},
};

QDate firstDayOf(const Era &era)
{
    return QDate(era.year, era.month, era.day);
}

// The era in force on the day; the day must not be before the first era.
const Era &eraOn(const QDate &day)
{
    const Era *current = &kEras[0];
    for (const Era &era : kEras) {
        if (firstDayOf(era) <= day)
            current = &era;
    }
    return *current;
}

QString eraYearText(const Era &era, int year)
{
    const int eraYear = year - era.year + 1;
    return QString::fromUtf16(era.name) + (eraYear == 1 ? u"元"_qs : QString::number(eraYear)) + u'年';
}

} // namespace

QString monthHeadingText(int year, int month)
{
    if (month < 1 || month > 12)
        return {};
    const QString gregorian = u"%1年%2月"_qs.arg(year).arg(month);
    if (year < kFirstYearWithEras)
        return gregorian;

    const QDate firstDay(year, month, 1);
    const QDate lastDay = firstDay.addMonths(1).addDays(-1);
    const Era &atFirstDay = eraOn(firstDay);
    const Era &atLastDay = eraOn(lastDay);
    QString eras = eraYearText(atFirstDay, year);
    if (&atLastDay != &atFirstDay)
        eras += u'／' + eraYearText(atLastDay, year);
    return gregorian + u'\u3000' + eras;
}
