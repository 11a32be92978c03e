#include "calendar_rules/lunisolar_calendar.h"

#include "calendar_rules/sun_and_moon.h"

#include <cmath>

namespace {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;

constexpr double kJstOffsetDays = 9.0 / 24.0;
constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kMillisecondsPerDay = 86400000.0;
constexpr double kWinterSolstice = 270.0;

// clang-format off
// Indexed by (month + day) mod 6.
constexpr const char16_t *kRokuyoNames[] = {u"大安", u"赤口", u"先勝", u"友引", u"先負", u"仏滅"};
// clang-format on

// Days are counted as Julian day numbers, the numbers QDate::toJulianDay() gives: a day's number is the
// Julian date of its noon, so a moment belongs to the day floor(JD + 0.5) of its own time zone.
qint64 jstDayOf(double jdUniversal)
{
    return qint64(std::floor(jdUniversal + 0.5 + kJstOffsetDays));
}

// The moment (JDE) at which the day begins in Japan Standard Time.
double jdeOfJstMidnight(qint64 day)
{
    return terrestrialFromUniversalTime(double(day) - 0.5 - kJstOffsetDays);
}

qint64 newMoonDay(int lunation)
{
    return jstDayOf(universalFromTerrestrialTime(newMoonJde(lunation)));
}

// The lunation whose new moon falls on the day or is the latest before it: the one whose month holds
// the day.
int lunationOfMonthHolding(qint64 day)
{
    int lunation = lunationNear(jdeOfJstMidnight(day));
    while (newMoonDay(lunation + 1) <= day)
        ++lunation;
    while (newMoonDay(lunation) > day)
        --lunation;
    return lunation;
}

// How many principal terms the sun has passed this year when the day begins: 0 from the vernal
// equinox (0°) on, 11 from 330° on. A month holds a principal term exactly when this count differs on
// its first day and on the first day of the month after it, since no month is long enough for the
// sun to go round the whole circle.
int principalTermsPassedAt(qint64 day)
{
    return int(apparentSolarLongitude(jdeOfJstMidnight(day)) / 30.0) % 12;
}

// The first day of month 11 of a year: the month that holds its winter solstice.
qint64 firstDayOfMonth11(int year)
{
    const double nearSolstice = terrestrialFromUniversalTime(double(QDate(year, 12, 21).toJulianDay()));
    const double solstice = momentSunReaches(kWinterSolstice, nearSolstice);
    return newMoonDay(lunationOfMonthHolding(jstDayOf(universalFromTerrestrialTime(solstice))));
}

// The months from month 11 of `year` up to month 11 of the year after, that one excluded: the span
// within which the leap month is decided.
QList<LunisolarMonth> monthsFromMonth11Of(int year)
{
    const int first = lunationOfMonthHolding(firstDayOfMonth11(year));
    const int end = lunationOfMonthHolding(firstDayOfMonth11(year + 1));

    QList<qint64> firstDays;
    for (int lunation = first; lunation <= end; ++lunation)
        firstDays.append(newMoonDay(lunation));
    const qsizetype monthCount = firstDays.size() - 1; // 12 or 13

    // With 13 months, the leap month is the first without a principal term. Month 11 itself holds the
    // solstice, so the search starts after it.
    qsizetype leapIndex = -1;
    if (monthCount == 13) {
        for (qsizetype i = 1; i < monthCount && leapIndex < 0; ++i) {
            if (principalTermsPassedAt(firstDays[i]) == principalTermsPassedAt(firstDays[i + 1]))
                leapIndex = i;
        }
    }

    QList<LunisolarMonth> months;
    int number = 11;
    for (qsizetype i = 0; i < monthCount; ++i) {
        const bool leap = i == leapIndex;
        if (i > 0 && !leap)
            number = number % 12 + 1;
        months.append({QDate::fromJulianDay(firstDays[i]), number, leap, int(firstDays[i + 1] - firstDays[i])});
    }
    return months;
}

bool isInRange(const QDate &day)
{
    return day.isValid() && day.year() >= kFirstYear && day.year() <= kLastYear;
}

// The months that hold every day from `first` to `last`, in order, starting with the one that holds
// `first`.
QList<LunisolarMonth> monthsHolding(const QDate &first, const QDate &last)
{
    int year = first.year();
    if (first.toJulianDay() < firstDayOfMonth11(year))
        --year;
    QList<LunisolarMonth> months;
    do {
        months += monthsFromMonth11Of(year++);
    } while (months.constLast().firstDay.addDays(months.constLast().dayCount) <= last);

    while (months.size() > 1 && months[1].firstDay <= first)
        months.removeFirst();
    while (months.constLast().firstDay > last)
        months.removeLast();
    return months;
}

std::optional<LunisolarDate> dateIn(const LunisolarMonth &month, const QDate &day)
{
    const qint64 dayOfMonth = month.firstDay.daysTo(day) + 1;
    if (dayOfMonth < 1 || dayOfMonth > month.dayCount)
        return std::nullopt;
    return LunisolarDate{month.month, month.leap, int(dayOfMonth)};
}

} // namespace

QList<std::optional<LunisolarDate>> lunisolarDates(const QDate &first, int count)
{
    QList<std::optional<LunisolarDate>> dates(qMax(count, 0));
    if (!first.isValid() || count <= 0)
        return dates;

    // Only the days within the supported years are computed.
    const QDate last = first.addDays(count - 1);
    const QDate computedFirst = qMax(first, QDate(kFirstYear, 1, 1));
    const QDate computedLast = qMin(last, QDate(kLastYear, 12, 31));
    if (computedFirst > computedLast)
        return dates;

    const QList<LunisolarMonth> months = monthsHolding(computedFirst, computedLast);
    qsizetype monthIndex = 0;
    for (QDate day = computedFirst; day <= computedLast; day = day.addDays(1)) {
        while (!dateIn(months[monthIndex], day))
            ++monthIndex;
        dates[first.daysTo(day)] = dateIn(months[monthIndex], day);
    }
    return dates;
}

std::optional<LunisolarDate> lunisolarDate(const QDate &day)
{
    if (!isInRange(day))
        return std::nullopt;
    return dateIn(monthsHolding(day, day).constFirst(), day);
}

QList<LunisolarMonth> lunisolarMonthsOfYear(int year)
{
    if (year < kFirstYear || year > kLastYear)
        return {};
    return monthsHolding(QDate(year, 1, 1), QDate(year, 12, 31));
}

QString rokuyoName(const LunisolarDate &date)
{
    return QString::fromUtf16(kRokuyoNames[(date.month + date.day) % 6]);
}

std::optional<QString> rokuyoOf(const QDate &day)
{
    const std::optional<LunisolarDate> date = lunisolarDate(day);
    if (!date)
        return std::nullopt;
    return rokuyoName(*date);
}

QString lunisolarDescription(const LunisolarDate &date)
{
    return u"旧暦%1%2月%3日 %4"_qs.arg(date.leap ? u"閏"_qs : QString(), QString::number(date.month),
                                       QString::number(date.day), rokuyoName(date));
}

QString lunisolarDescription(const QDate &day)
{
    const std::optional<LunisolarDate> date = lunisolarDate(day);
    return date ? lunisolarDescription(*date) : QString();
}

std::optional<QDateTime> newMoonOn(const QDate &day)
{
    if (!isInRange(day))
        return std::nullopt;
    const int lunation = lunationOfMonthHolding(day.toJulianDay());
    if (newMoonDay(lunation) != day.toJulianDay())
        return std::nullopt;
    const double universal = universalFromTerrestrialTime(newMoonJde(lunation));
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((universal - kUnixEpochJulianDay) * kMillisecondsPerDay)),
                                          Qt::UTC);
}
