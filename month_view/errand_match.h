#pragma once

#include <QString>

// Whether a stored errand contains the search text: a case-sensitive substring test on whole
// Unicode characters, so a match never starts or ends inside a character. An empty search text or
// an empty errand never matches.
bool errandContains(const QString &errand, const QString &searchText);
