/*
 * Reads integers and dates out of typed text and formats dates and integers as text. parseInteger
 * and parseDate do the reading and report failure as nullopt; the throwing functions wrap them and
 * raise AppError with the text they were given. The field functions first turn full-width digits
 * and signs into ASCII on a copy, so an error still quotes what was typed. Date reading hands one
 * position from scanner to scanner, which move it past what they consume.
 */
#include "foundation/text_conversions.h"

#include "foundation/app_error.h"
#include "foundation/regional_settings.h"
#include "foundation/text_scanning.h"

namespace {

int hexDigitValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Reads the hex digits after a prefix: 1 to 8 of them, up to the end of the text.
std::optional<quint32> parseHexPattern(QStringView digits)
{
    // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 pattern = 0;
    for (QChar c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        pattern = pattern * 16 + quint32(value);
    }
    return pattern;
}

// Decimal digits up to the end of the text, as a magnitude; nullopt past 2^31.
std::optional<qint64> parseDecimalMagnitude(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 magnitude = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // 2^31 itself passes because "-2147483648" needs it; parseInteger refuses it without the
        // minus sign.
        if (magnitude > qint64(1) << 31)
            return std::nullopt;
    }
    return magnitude;
}

// One number of a date: at most four significant digits; leading zeros do not count.
std::optional<int> scanDateNumber(QStringView text, qsizetype &pos)
{
    skipSpaces(text, pos);
    const qsizetype start = pos;
    int value = 0;
    // The value ends the loop, not the number of characters: "02027" is read whole as 2027, while
    // "20271" stops at 2027 and leaves "1", which parseDate then refuses.
    while (pos < text.size() && isAsciiDigit(text[pos]) && value < 1000) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return value;
}

bool scanSeparator(QStringView text, qsizetype &pos)
{
    skipSpaces(text, pos);
    if (pos < text.size() && text[pos] == RegionalSettings::dateSeparator) {
        ++pos;
        return true;
    }
    return false;
}

// Full-width digits and signs in their ASCII forms; other full-width characters stay as they are,
// so that "ｘ１０" does not become a hexadecimal number.
QString withAsciiDigitsAndSigns(QString text)
{
    for (QChar &c : text) {
        const QChar ascii = halfWidthForm(c);
        if (isAsciiDigit(ascii) || ascii == u'+' || ascii == u'-')
            c = ascii;
    }
    return text;
}

[[noreturn]] void throwIntegerConversionError(const QString &text)
{
    throw AppError(QStringLiteral("'%1' は整数ではありません").arg(text));
}

QString zeroPadded(int value, int width)
{
    // Pads without cutting: 5 at width 4 becomes "0005", and a number wider than the width stays
    // whole.
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

std::optional<qint32> parseInteger(const QString &text)
{
    QStringView rest(text);
    qsizetype pos = 0;
    skipSpaces(rest, pos);
    rest = rest.mid(pos);

    bool negative = false;
    // Only one sign is taken; in "+-5" the "-" stays in the rest and fails as a digit.
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }

    if (rest.startsWith(u"0x") || rest.startsWith(u"0X") || rest.startsWith(u'$') || rest.startsWith(u'x') ||
        rest.startsWith(u'X')) {
        // Of the accepted prefixes only "0x" and "0X" start with a zero, so that character tells
        // two characters to drop from one.
        const qsizetype prefixLength = rest.startsWith(u'0') ? 2 : 1;
        const auto pattern = parseHexPattern(rest.mid(prefixLength));
        if (!pattern)
            return std::nullopt;
        // Patterns from 80000000 up turn negative: "$FFFFFFFF" is -1, and so "-$FFFFFFFF" is 1.
        const auto value = qint32(*pattern);
        // Negating the most negative pattern wraps, as a 32-bit negation does.
        return negative ? qint32(0u - quint32(value)) : value;
    }

    const auto magnitude = parseDecimalMagnitude(rest);
    if (!magnitude)
        return std::nullopt;
    const qint64 value = negative ? -*magnitude : *magnitude;
    // The range is checked after the sign is applied, since the negative side reaches one further
    // than the positive.
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

qint32 StrToInt(const QString &text)
{
    if (const auto value = parseInteger(text))
        return *value;
    throwIntegerConversionError(text);
}

qint32 fieldToInt(const QString &text)
{
    if (const auto value = parseInteger(withAsciiDigitsAndSigns(text)))
        return *value;
    // Passes the text as typed, not the ASCII copy that was parsed.
    throwIntegerConversionError(text);
}

qint32 fieldToIntDef(const QString &text, qint32 defaultValue)
{
    // The default also stands in for an empty text and for a number outside the 32-bit range.
    return parseInteger(withAsciiDigitsAndSigns(text)).value_or(defaultValue);
}

std::optional<QDate> parseDate(const QString &text)
{
    const QStringView view(text);
    qsizetype pos = 0;
    while (pos < view.size() && !isAsciiDigit(view[pos]))
        ++pos;

    const auto year = scanDateNumber(view, pos);
    if (!year || !scanSeparator(view, pos))
        return std::nullopt;
    const auto month = scanDateNumber(view, pos);
    if (!month || !scanSeparator(view, pos))
        return std::nullopt;
    const auto day = scanDateNumber(view, pos);
    if (!day)
        return std::nullopt;
    skipSpaces(view, pos);
    // Trailing spaces are accepted, unlike in parseInteger, but "2027/1/5x" is refused.
    if (pos != view.size())
        return std::nullopt;

    if (!isCalendarDay(*year, *month, *day))
        return std::nullopt;
    return QDate(*year, *month, *day);
}

bool isCalendarDay(qint32 year, qint32 month, qint32 day)
{
    // QDate also accepts negative years and years past 9999, so the bounds are checked separately.
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

void throwDateConversionError(const QString &text)
{
    throw AppError(QStringLiteral("'%1' は日付または時刻ではありません").arg(text));
}

QDate StrToDate(const QString &text)
{
    if (const auto date = parseDate(text))
        return *date;
    throwDateConversionError(text);
}

QString FormatDateTime(const QString &pattern, const QDate &date)
{
    QString result;
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        // Splits the pattern into runs of one letter, ignoring case: "yyyy/m/dd" gives a run of
        // four, "/", a run of one, "/" and a run of two.
        const QChar letter = pattern[pos].toLower();
        qsizetype run = 1;
        while (pos + run < pattern.size() && pattern[pos + run].toLower() == letter)
            ++run;
        if (letter == u'y') {
            result += zeroPadded(date.year(), 4);
        } else if (letter == u'm') {
            result += run == 1 ? QString::number(date.month()) : zeroPadded(date.month(), 2);
        } else if (letter == u'd') {
            result += run == 1 ? QString::number(date.day()) : zeroPadded(date.day(), 2);
        } else if (letter == u'a' && run >= 3) {
            // QDate counts Monday as 1 to Sunday as 7, while the name table starts with Sunday at
            // 0; the remainder moves 7 to 0 and leaves the others alone.
            const QString shortName = RegionalSettings::shortDayName(date.dayOfWeek() % 7);
            result += run == 3 ? shortName : shortName + QStringLiteral("曜日");
        } else {
            // Copied from the pattern rather than from `letter`, which is lower case. Runs of one
            // or two "a" also end here.
            result += pattern.mid(pos, run);
        }
        pos += run;
    }
    return result;
}

QString Format(const char *format, qint32 value)
{
    // Varargs are not checked against the format: a conversion without a matching int is undefined
    // behaviour, so `format` may use one int here and three in the overload below.
    return QString::asprintf(format, value);
}

QString Format(const char *format, qint32 first, qint32 second, qint32 third)
{
    return QString::asprintf(format, first, second, third);
}
