#include "month_view/errand_match.h"

#include <QList>

#include <algorithm>

bool errandContains(const QString &errand, const QString &searchText)
{
    if (errand.isEmpty() || searchText.isEmpty())
        return false;
    // UTF-16 matching could pair half of a surrogate pair with a lone surrogate of the search
    // text; comparing code points cannot.
    const QList<uint> haystack = errand.toUcs4();
    const QList<uint> needle = searchText.toUcs4();
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}
