#include "search/errand_search_index.h"

#include "search/errand_search_folding.h"

#include <algorithm>

namespace {

// Whether `needle` occurs in `haystack` on whole characters: a match that would pair half of a
// surrogate pair with the text around it is no match.
bool containsWholeCharacters(QStringView haystack, QStringView needle)
{
    const auto splitsAPair = [haystack](qsizetype at) {
        return at > 0 && at < haystack.size() && haystack[at - 1].isHighSurrogate() && haystack[at].isLowSurrogate();
    };
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        if (!splitsAPair(at) && !splitsAPair(at + needle.size()))
            return true;
    return false;
}

} // namespace

QList<DatedErrand> ErrandSearchIndex::daysContaining(const QString &text)
{
    QList<DatedErrand> days;
    const QString folded = foldedForSearch(text);
    if (folded.isEmpty())
        return days;
    for (const Entry &entry : entries())
        if (containsWholeCharacters(entry.folded, folded))
            days.append(entry.errand);
    return days;
}

QList<DatedErrand> ErrandSearchIndex::daysFrom(QDate day)
{
    const QList<Entry> &all = entries();
    const auto first = std::lower_bound(all.cbegin(), all.cend(), day,
                                        [](const Entry &entry, QDate d) { return entry.errand.day < d; });
    QList<DatedErrand> days;
    days.reserve(all.cend() - first);
    for (auto entry = first; entry != all.cend(); ++entry)
        days.append(entry->errand);
    return days;
}

void ErrandSearchIndex::forget()
{
    kept_ = false;
    versionRead_.reset();
    entries_ = {};
}

const QList<ErrandSearchIndex::Entry> &ErrandSearchIndex::entries()
{
    // The version is looked at before the read: a change made during the read leaves the version kept
    // behind the file's, and the next question reads again.
    const std::optional<FileVersion> version = source_.fileVersion();
    if (kept_ && version == versionRead_)
        return entries_;
    entries_.clear();
    for (const DatedErrand &day : source_.readErrands())
        if (day.day.isValid() && !day.errand.isEmpty())
            entries_.append({day, foldedForSearch(day.errand)});
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry &a, const Entry &b) { return a.errand.day < b.errand.day; });
    versionRead_ = version;
    kept_ = true;
    return entries_;
}
