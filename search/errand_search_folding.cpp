#include "search/errand_search_folding.h"

namespace {

// Hiragana and its iteration marks sit 0x60 below the katakana of the same sound. ゟ (U+309F) has no
// katakana and stays.
char16_t katakanaOf(char16_t c)
{
    const bool kana = c >= u'\u3041' && c <= u'\u3096';
    const bool iterationMark = c == u'ゝ' || c == u'ゞ';
    return kana || iterationMark ? char16_t(c + 0x60) : c;
}

} // namespace

QString foldedForSearch(const QString &text)
{
    QString folded = text.normalized(QString::NormalizationForm_KC);
    for (QChar &c : folded)
        c = QChar(katakanaOf(c.unicode()));
    return folded;
}
