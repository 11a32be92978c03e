/*
 * Turns an errand's text into a one-line value and back, replacing line breaks first and then
 * quoting whatever unwrapping would alter.
 */
#include "errand_file/internal/stored_value.h"

#include "errand_file/internal/ini_document.h"

namespace {

constexpr QChar lineSeparator(0x2028);

} // namespace

QString StoredValue::fromErrand(QStringView errand)
{
    QString value;
    value.reserve(errand.size());
    for (qsizetype i = 0; i < errand.size(); ++i) {
        const QChar c = errand[i];
        if (c == u'\r' || c == u'\n') {
            value.append(lineSeparator);
            // CR LF counts as one break: "a\r\nb" gets one separator, not two.
            if (c == u'\r' && i + 1 < errand.size() && errand[i + 1] == u'\n')
                ++i;
        } else {
            value.append(c);
        }
    }
    // An errand already in quotes, "x", is stored as ""x"", so unwrapping takes only the added
    // pair.
    if (IniDocument::unwrapped(value) != value)
        value = u'"' + value + u'"';
    return value;
}

QString StoredValue::toErrand(QString value)
{
    return value.replace(lineSeparator, QStringLiteral("\r\n"));
}
