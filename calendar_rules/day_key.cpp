#include "calendar_rules/day_key.h"

QString dayKey(QDate day)
{
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

// Digit by digit: QDate::fromString with a format would cost more than the rest of a listing of the
// whole file, which names every day this way.
QDate dayOfKey(QStringView key)
{
    if (key.size() != 8)
        return {};
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = key[i].unicode();
        if (c < u'0' || c > u'9')
            return {};
        digits[i] = c - u'0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    return year >= 1 && QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

qint32 dayTag(QDate day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

QString keyOfTag(qint32 tag)
{
    return QString::asprintf("%08d", tag);
}
