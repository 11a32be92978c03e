#include "day_editor/minutes_text.h"

#include "foundation/app_error.h"
#include "foundation/regional_settings.h"
#include "foundation/text_scanning.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

QString notANumberMessage()
{
    return QStringLiteral("String型から Double 型へのバリアント型変換はできません");
}

QString overflowMessage()
{
    return QStringLiteral("Double 型から Integer 型へのバリアント型変換でのオーバーフローエラー");
}

// The text in ASCII: full-width forms become their ASCII counterparts and the ideographic space a
// space. Any other character outside ASCII cannot be part of a number.
std::optional<std::string> narrowed(const QString &text)
{
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (const QChar character : text) {
        const QChar form = character == u'\u3000' ? QChar(u' ') : halfWidthForm(character);
        if (form.unicode() >= 0x80)
            return std::nullopt;
        ascii += char(form.unicode());
    }
    return ascii;
}

// The parts of a decimal number; the digit runs may be empty.
struct DecimalParts {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool negativeExponent = false;
    std::string_view exponentDigits;
};

std::optional<DecimalParts> splitDecimal(std::string_view text)
{
    const char decimalSeparator = RegionalSettings::decimalSeparator.toLatin1();
    size_t pos = 0;
    const auto skipPadding = [&] { pos = std::min(text.find_first_not_of(' ', pos), text.size()); };
    const auto digitRun = [&] {
        const size_t first = pos;
        pos = std::min(text.find_first_not_of("0123456789", pos), text.size());
        return text.substr(first, pos - first);
    };
    const auto takeSign = [&] {
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            return text[pos++] == '-';
        return false;
    };

    DecimalParts parts;
    skipPadding();
    parts.negative = takeSign();
    parts.integerDigits = digitRun();
    if (pos < text.size() && text[pos] == decimalSeparator) {
        ++pos;
        parts.fractionDigits = digitRun();
    }
    if (parts.integerDigits.empty() && parts.fractionDigits.empty())
        return std::nullopt;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        parts.negativeExponent = takeSign();
        parts.exponentDigits = digitRun();
        if (parts.exponentDigits.empty())
            return std::nullopt;
    }
    skipPadding();
    if (pos != text.size())
        return std::nullopt;
    return parts;
}

// The power of ten of the number's leading digit, for a number with a non-zero digit. Only used to
// tell an overflow from an underflow, so the exponent saturates far beyond what a double holds.
qint64 leadingPowerOfTen(const DecimalParts &parts)
{
    qint64 exponent = 0;
    for (const char digit : parts.exponentDigits)
        exponent = std::min<qint64>(exponent * 10 + (digit - '0'), 1'000'000'000);
    if (parts.negativeExponent)
        exponent = -exponent;

    const size_t firstNonZero = parts.integerDigits.find_first_not_of('0');
    if (firstNonZero != std::string_view::npos)
        return exponent + qint64(parts.integerDigits.size() - firstNonZero) - 1;
    return exponent - qint64(parts.fractionDigits.find_first_not_of('0')) - 1;
}

double valueOf(const DecimalParts &parts)
{
    // One canonical spelling, so that the conversion sees neither a sign nor an empty digit run.
    std::string canonical;
    canonical += parts.integerDigits.empty() ? std::string_view("0") : parts.integerDigits;
    canonical += '.';
    canonical += parts.fractionDigits.empty() ? std::string_view("0") : parts.fractionDigits;
    canonical += parts.negativeExponent ? "e-" : "e";
    canonical += parts.exponentDigits.empty() ? std::string_view("0") : parts.exponentDigits;

    double magnitude = 0.0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        magnitude = leadingPowerOfTen(parts) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return parts.negative ? -magnitude : magnitude;
}

} // namespace

qint32 secondsOfMinutesText(const QString &text)
{
    const std::optional<std::string> ascii = narrowed(text);
    const std::optional<DecimalParts> parts = ascii ? splitDecimal(*ascii) : std::nullopt;
    if (!parts)
        throw AppError(notANumberMessage());

    // nearbyint rounds in the default mode, to nearest with ties to even, which the program never changes.
    const double seconds = std::nearbyint(valueOf(*parts) * 60.0);
    const bool fits =
        seconds >= double(std::numeric_limits<qint32>::min()) && seconds <= double(std::numeric_limits<qint32>::max());
    if (!fits)
        throw AppError(overflowMessage());
    return qint32(seconds);
}
