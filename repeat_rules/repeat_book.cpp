#include "repeat_rules/repeat_book.h"

#include "errand_file/errand_store.h"
#include "repeat_rules/repeat_occurrences.h"
#include "repeat_rules/repeat_rule_keys.h"

#include <QRandomGenerator>
#include <QSet>

const QList<KeptRepeat> &RepeatBook::all() const
{
    // The version is looked at before the read: a change made during the read leaves the version kept
    // behind the file's, and the next question reads again.
    const std::optional<FileVersion> version = errands_.versionNow();
    if (kept_ && version == versionRead_)
        return repeats_;
    repeats_.clear();
    for (ErrandStore::StoredSection &section : errands_.sectionsNamed(repeatSectionPrefix(), repeatKeys()))
        repeats_.append({section.section, ruleFromKeys(section.values), std::move(section.values)});
    versionRead_ = version;
    kept_ = true;
    return repeats_;
}

std::optional<KeptRepeat> RepeatBook::find(const QString &section) const
{
    for (const KeptRepeat &repeat : all())
        if (repeat.section.compare(section, Qt::CaseInsensitive) == 0)
            return repeat;
    return std::nullopt;
}

QList<QList<RepeatOnDay>> RepeatBook::onDays(QDate first, int count) const
{
    QList<QList<RepeatOnDay>> days(count);
    const QDate last = first.addDays(count - 1);
    for (const KeptRepeat &repeat : all()) {
        if (!repeat.rule || repeat.rule->text.isEmpty()) // nothing to show (a hand edit)
            continue;
        for (const QDate day : repeatOccurrences(*repeat.rule, first, last))
            days[first.daysTo(day)].append({repeat.section, repeat.rule->text});
    }
    return days;
}

QList<DatedErrand> RepeatBook::daysBetween(QDate first, QDate last) const
{
    QList<DatedErrand> days;
    for (const KeptRepeat &repeat : all()) {
        if (!repeat.rule || repeat.rule->text.isEmpty()) // nothing to show (a hand edit)
            continue;
        for (const QDate day : repeatOccurrences(*repeat.rule, first.isValid() ? first : repeat.rule->start, last))
            days.append({day, repeat.rule->text, true});
    }
    return days;
}

namespace {

QList<std::optional<QString>> nothingStored()
{
    return QList<std::optional<QString>>(repeatKeys().size());
}

QStringList valuesOf(const RepeatRule &rule)
{
    QStringList values;
    for (const auto &[key, value] : storedKeys(rule))
        values.append(value);
    return values;
}

// A name of its own, not a number counted from those in the file: two copies of the program on one
// synced file may each add a repeat before they see the other's.
QString newSectionName(const QSet<QString> &taken)
{
    QString section;
    do {
        section = repeatSectionPrefix() +
                  QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    } while (taken.contains(section.toLower()));
    return section;
}

} // namespace

QString RepeatBook::add(const RepeatRule &rule)
{
    QSet<QString> taken;
    for (const KeptRepeat &repeat : all())
        taken.insert(repeat.section.toLower());
    QString section = newSectionName(taken);
    // A section of that name made meanwhile refuses the save; another name is drawn.
    while (!errands_.saveSectionIfStill(section, repeatKeys(), nothingStored(), valuesOf(rule))) {
        taken.insert(section.toLower());
        section = newSectionName(taken);
    }
    return section;
}

bool RepeatBook::replace(const KeptRepeat &kept, const RepeatRule &rule)
{
    return errands_.saveSectionIfStill(kept.section, repeatKeys(), kept.stored, valuesOf(rule));
}

bool RepeatBook::remove(const KeptRepeat &kept)
{
    return errands_.removeSectionIfStill(kept.section, repeatKeys(), kept.stored);
}
