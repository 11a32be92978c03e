#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A synced folder's conflict copies of the errand file, and how their errands come back into it.
//
// When two machines save before a sync tool (Syncthing, Nextcloud, Dropbox) has brought them in step,
// it keeps one version under the file's name and the other beside it as a conflict copy:
//   hibinowa.sync-conflict-20261215-101112-ABCDEFG.INI        (Syncthing)
//   hibinowa (conflicted copy 2026-12-15 101112).INI          (Nextcloud)
//   hibinowa (host's conflicted copy 2026-12-15).INI          (Dropbox)
// Only names of these shapes for this errand file's own name are ever touched.

// The conflict copies of the errand file named `errandFileName` among `fileNames` (names in one
// folder), in name order.
QStringList conflictCopyNames(const QString &errandFileName, const QStringList &fileNames);

// The name a merged copy is renamed to, so that it is kept and never merged again:
// "<copy's name>.merged-YYYYMMDD-HHMMSS" with the time of the merge, and "-<attempt>" after it from
// the second attempt on (where that name was taken). Where the whole would pass the file systems'
// limit of 255 bytes (in UTF-8), the copy's name is cut short at a character's start to fit.
QString mergedCopyName(const QString &copyName, const QDateTime &mergedAt, int attempt = 1);

// What to keep of a day whose errand differs between the file and the copy.
enum class ConflictChoice {
    KeepThis, // こちらを残す
    TakeCopy, // コピーを採る
    KeepBoth, // 両方を残す: this text, an empty line, the copy's
};

// One day whose errands differ: the file's and the copy's, and the choice made for it.
struct ErrandConflict {
    QString section; // "YYYYMMDD"
    QString here;
    QString copy;
    ConflictChoice choice = ConflictChoice::KeepThis;
};

// The merge of a copy into the file, day by day: days only in the copy are added; days equal in both,
// and days only in the file, stay as they are; days that differ wait for a choice. An empty errand
// counts as no errand.
struct ConflictMerge {
    QMap<QString, QString> added;    // section → the copy's errand
    QList<ErrandConflict> conflicts; // in section order

    // The errands to save: the added days and, for each conflict, the errand its choice gives (only
    // where that differs from the file's).
    QMap<QString, QString> errandsToSave() const;
};

ConflictMerge planMerge(const QMap<QString, QString> &here, const QMap<QString, QString> &copy);

// The text 両方を残す keeps.
QString bothErrands(const QString &here, const QString &copy);
