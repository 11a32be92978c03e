#include "sync/conflict_copies.h"

#include "calendar_rules/day_key.h"
#include "errand_file/errand_file_path.h"
#include "errand_file/errand_store.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/save_refusal.h"
#include "foundation/app_error.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray besideIn(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Names that are valid UTF-8, decoded, with their bytes.
std::optional<QString> utf8Name(const QByteArray &name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(name);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<QByteArray> folderEntries(const QByteArray &folder)
{
    QList<QByteArray> entries;
    const std::unique_ptr<DIR, int (*)(DIR *)> directory(::opendir(folder.constData()), ::closedir);
    if (!directory)
        return entries;
    while (const dirent *entry = ::readdir(directory.get()))
        entries.append(QByteArray(entry->d_name));
    return entries;
}

// The names that are valid UTF-8, decoded, with their bytes.
QMap<QString, QByteArray> utf8Names(const QList<QByteArray> &names)
{
    QMap<QString, QByteArray> decoded;
    for (const QByteArray &name : names)
        if (const std::optional<QString> text = utf8Name(name))
            decoded.insert(*text, name);
    return decoded;
}

bool isExecutableRegularFile(const QByteArray &path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Whether the file `name` in `folder` is the errand file of another executable there: a copy of the
// program renamed as a sync tool names a conflict copy ("hibinowa (conflicted copy 2026-12-15
// 101112)") keeps its own errands under a copy's name, and they are not this program's to merge. A
// link is not such an executable: the kernel starts the file it leads to, whose errand file is
// beside that.
bool isAnotherExecutablesErrandFile(const QByteArray &folder, const QByteArray &name, const QList<QByteArray> &entries)
{
    for (const QByteArray &entry : entries)
        if (entry != name && errandFilePathFor(entry) == name && isExecutableRegularFile(besideIn(folder, entry)))
            return true;
    return false;
}

// A regular file itself, not a link to one: a link among the copies could lead to any file the user
// may read, and its bytes would be merged into the errand file (and synced to wherever it goes).
bool isRegularFileItself(const QByteArray &path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isReadableRegularFile(const QByteArray &path)
{
    return isRegularFileItself(path) && ::access(path.constData(), R_OK) == 0;
}

bool isAboveTheSizeLimit(const QByteArray &path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && status.st_size > FileSnapshot::maximumSize;
}

// What the file holds, day by day; throws UnreadableNow where that cannot be known.
QMap<QString, QString> errandsByDay(const ErrandStore &store)
{
    const std::optional<QList<DatedErrand>> stored = store.allErrandsSteadily();
    if (!stored)
        throw ConflictCopies::UnreadableNow();
    QMap<QString, QString> errands;
    for (const DatedErrand &errand : *stored)
        errands.insert(dayKey(errand.day), errand.errand);
    return errands;
}

// The errands the plan saw in the file on the days it would write: a conflict's text here, none on a
// day only the copy holds.
QMap<QString, QString> seenHere(const ConflictMerge &merge)
{
    QMap<QString, QString> seen;
    for (const ErrandConflict &conflict : merge.conflicts)
        seen.insert(conflict.section, conflict.here);
    return seen;
}

bool samePlan(const ConflictMerge &planned, const ConflictMerge &now)
{
    if (planned.added != now.added || planned.conflicts.size() != now.conflicts.size())
        return false;
    for (qsizetype i = 0; i < planned.conflicts.size(); ++i) {
        const ErrandConflict &a = planned.conflicts[i];
        const ErrandConflict &b = now.conflicts[i];
        if (a.section != b.section || a.here != b.here || a.copy != b.copy)
            return false;
    }
    return true;
}

// The rename is made durable like a save: the folder is flushed after it.
void syncFolder(const QByteArray &folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// rename() that fails with EEXIST rather than replace a file at `to`. Where the file system cannot
// tell (no RENAME_NOREPLACE), a look first leaves only the moment between the look and the rename.
// Returns 0 when renamed, else the system's error.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QString reasonFor(int error)
{
    try {
        SaveRefusal::throwFor(error);
    } catch (const SaveRefusal &refusal) {
        return refusal.text();
    }
}

} // namespace

QList<QByteArray> ConflictCopies::find() const
{
    QList<QByteArray> copies;
    if (!errandFilePath_)
        return copies;
    const std::optional<QString> fileName = utf8Name(fileNameOf(*errandFilePath_));
    if (!fileName)
        return copies;
    const QByteArray folder = folderOf(*errandFilePath_);
    const QList<QByteArray> entries = folderEntries(folder);
    const QMap<QString, QByteArray> names = utf8Names(entries);
    for (const QString &name : conflictCopyNames(*fileName, names.keys())) {
        const QByteArray path = besideIn(folder, names.value(name));
        if (isReadableRegularFile(path) && !isAnotherExecutablesErrandFile(folder, names.value(name), entries))
            copies.append(path);
    }
    return copies;
}

ConflictCopies::Plan ConflictCopies::plan(const QByteArray &copyPath) const
{
    const QMap<QString, QString> here = errandFilePath_
                                            ? errandsByDay(ErrandStore(std::optional<QByteArray>(*errandFilePath_)))
                                            : QMap<QString, QString>();
    if (isAboveTheSizeLimit(copyPath))
        throw UnreadableNow{.tooLarge = true};
    // Read without following a link, which may have taken the copy's place since it was found.
    const ErrandStore copy(std::optional<QByteArray>(copyPath), FinalLink::NotFollowed);
    return {copyPath, QFile::decodeName(fileNameOf(copyPath)), planMerge(here, errandsByDay(copy))};
}

std::optional<QByteArray> ConflictCopies::apply(const Plan &plan, const QDateTime &mergedAt) const
{
    // A copy that is no regular file now is left alone, not even renamed.
    if (!isRegularFileItself(plan.copyPath))
        return std::nullopt;
    try {
        if (!samePlan(plan.merge, this->plan(plan.copyPath).merge))
            return std::nullopt;
    } catch (const UnreadableNow &) {
        return std::nullopt;
    }
    // The days written must still hold what the plan saw: checked again under the save's lock, so
    // that a save another copy of the program makes meanwhile is never written over.
    if (!ErrandStore(errandFilePath_).saveManyIfStill(plan.merge.errandsToSave(), seenHere(plan.merge)))
        return std::nullopt;

    const QByteArray folder = folderOf(plan.copyPath);
    // A merged copy of the same name and second (a copy that came again at once) is never replaced.
    int error = EEXIST;
    for (int attempt = 1; attempt <= 100 && error == EEXIST; ++attempt) {
        const QByteArray mergedPath =
            besideIn(folder, QFile::encodeName(mergedCopyName(plan.copyName, mergedAt, attempt)));
        error = renameWithoutReplacing(plan.copyPath, mergedPath);
        if (error == 0) {
            syncFolder(folder);
            return mergedPath;
        }
    }
    throw AppError(
        QStringLiteral("%1 の名前を変えられません.\n%2").arg(QFile::decodeName(plan.copyPath), reasonFor(error)));
}
