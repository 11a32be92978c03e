/*
 * Picks a sync tool's conflict copies out of a list of file names, forms the name a copy bears
 * once merged, and works out the merge day by day. planMerge sorts the copy's days into those to
 * add and those in conflict; once each conflict carries its choice, errandsToSave turns the plan
 * into the errands to write. These are plain computations on their arguments: no file is read or
 * renamed here.
 */
#include "sync/conflict_copy_plan.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <optional>

QStringList conflictCopyNames(const QString &errandFileName, const QStringList &fileNames)
{
    // "hibinowa.INI" splits into "hibinowa" and ".INI". A name with no dot, or with its only dot
    // in front, is all stem and has an empty extension.
    const qsizetype dot = errandFileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? errandFileName.left(dot) : errandFileName;
    const QString extension = dot > 0 ? errandFileName.mid(dot) : QString();
    // Almost every folder holds no copy: the patterns are compiled only once a name could be one.
    std::optional<QRegularExpression> patterns;
    QStringList copies;
    for (const QString &name : fileNames) {
        // The name must be longer than the errand file's, which drops that file itself and keeps
        // stem and extension from overlapping in a short name.
        if (name.size() <= errandFileName.size() || !name.startsWith(stem) || !name.endsWith(extension) ||
            !name.contains(QStringLiteral("conflict")))
            continue;
        // Stem and extension go in through one arg call, so that a "%2" within the stem is not
        // taken for the second placeholder.
        if (!patterns)
            patterns.emplace(
                QStringLiteral("^%1(?:"
                               "\\.sync-conflict-\\d{8}-\\d{6}-[0-9A-Z]{7}"                             // Syncthing
                               "| \\(conflicted copy \\d{4}-\\d{2}-\\d{2} \\d{6}\\)"                    // Nextcloud
                               "| \\([^()/]+'s conflicted copy \\d{4}-\\d{2}-\\d{2}(?: \\(\\d+\\))?\\)" // Dropbox
                               ")%2$")
                    .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)));
        if (patterns->match(name).hasMatch())
            copies << name;
    }
    copies.sort();
    return copies;
}

QString mergedCopyName(const QString &copyName, const QDateTime &mergedAt, int attempt)
{
    QString added = QStringLiteral(".merged-") + mergedAt.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1)
        added += u'-' + QString::number(attempt);
    // A name past the limit could never be given: the merge would be saved and the rename refused at
    // every start.
    const QByteArray name = copyName.toUtf8();
    // Counted in bytes: ".merged-20261215-101112" takes 23, which leaves 232 for the copy's name.
    // If a three-byte character starts at byte 231, bytes 232 and 233 continue it, so the loop
    // steps back to 231 and drops it whole.
    qsizetype kept = std::min(name.size(), NAME_MAX - added.toUtf8().size());
    while (kept > 0 && kept < name.size() && (uchar(name[kept]) & 0xC0) == 0x80) // within a character
        --kept;
    return QString::fromUtf8(name.first(kept)) + added;
}

QString bothErrands(const QString &here, const QString &copy)
{
    return here + QStringLiteral("\r\n\r\n") + copy;
}

ConflictMerge planMerge(const QMap<QString, QString> &here, const QMap<QString, QString> &copy)
{
    ConflictMerge merge;
    merge.conflicts.reserve(std::min(here.size(), copy.size()));
    // QMap runs in key order, so the conflicts come out sorted by section;
    // ConflictDaysModel::rowOf searches them by halves and needs that.
    for (auto day = copy.cbegin(); day != copy.cend(); ++day) {
        if (day.value().isEmpty())
            continue;
        // A day missing from the file gives an empty string here, so it is handled like a day
        // whose errand is empty: the copy's is added.
        const QString mine = here.value(day.key());
        if (mine.isEmpty())
            merge.added.insert(day.key(), day.value());
        else if (mine != day.value())
            merge.conflicts.append({day.key(), mine, day.value(), ConflictChoice::KeepThis});
    }
    return merge;
}

QMap<QString, QString> ConflictMerge::errandsToSave() const
{
    // A section is either added or in conflict, so no insert below overwrites an added day.
    // KeepThis inserts nothing, which leaves the file's errand alone.
    QMap<QString, QString> errands = added;
    for (const ErrandConflict &conflict : conflicts) {
        if (conflict.choice == ConflictChoice::TakeCopy)
            errands.insert(conflict.section, conflict.copy);
        else if (conflict.choice == ConflictChoice::KeepBoth)
            errands.insert(conflict.section, bothErrands(conflict.here, conflict.copy));
    }
    return errands;
}
