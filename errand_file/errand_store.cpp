/*
 * Reads and saves errands, and sections of several keys, through a fresh ErrandFile for each such
 * call. Without a known path, reads give empty results and saves throw before anything is opened.
 * The conditional saves hand down the values seen earlier and turn ErrandFile's answer into their
 * own. After-save callbacks run once the file was written; a save that was refused, threw or had
 * nothing to write skips them. Reads and saves share buffer_, which even the const methods change.
 */
#include "errand_file/errand_store.h"

#include "calendar_rules/day_key.h"
#include "errand_file/errand_file.h"
#include "foundation/app_error.h"

#include <QFile>

#include <sys/stat.h>

namespace {

QString errandKey()
{
    return QStringLiteral("Youzi");
}

} // namespace

ErrandStore::ErrandStore(const QString &path) : path_(QFile::encodeName(path)) {}

QString ErrandStore::path() const
{
    // The text is for display; the file itself is opened by the bytes in path_, which need not
    // survive decoding.
    return path_ ? QFile::decodeName(*path_) : QString();
}

QString ErrandStore::errandOf(const QString &section) const
{
    return path_ ? ErrandFile(*path_, buffer_, finalLink_).read(section, errandKey()) : QString();
}

QStringList ErrandStore::errandsOf(const QStringList &sections) const
{
    // One empty text per section, so that results still match `sections` by index.
    return path_ ? ErrandFile(*path_, buffer_, finalLink_).read(sections, errandKey())
                 : QStringList(sections.size(), QString());
}

QList<DatedErrand> ErrandStore::allErrands() const
{
    // A failed read and a missing file look the same here; a caller that must tell them apart
    // needs allErrandsSteadily.
    return allErrandsSteadily().value_or(QList<DatedErrand>());
}

std::optional<QList<DatedErrand>> ErrandStore::allErrandsSteadily() const
{
    QList<DatedErrand> errands;
    // An unknown path counts as holding no errands, not as a failed read, so this is an empty list
    // and not nullopt.
    if (!path_)
        return errands;
    const auto stored = ErrandFile(*path_, buffer_, finalLink_).readAllSteadily(errandKey());
    if (!stored)
        return std::nullopt;
    for (const auto &[section, errand] : *stored) {
        const QDate day = dayOfKey(section);
        if (day.isValid() && !errand.isEmpty())
            errands.append({day, errand});
    }
    return errands;
}

std::optional<FileVersion> ErrandStore::versionNow() const
{
    if (!path_)
        return std::nullopt;
    struct stat status {};
    // Looked at as a read opens it: through a symbolic link at the end only where reads follow one.
    const int looked =
        finalLink_ == FinalLink::Followed ? ::stat(path_->constData(), &status) : ::lstat(path_->constData(), &status);
    // Where links are not followed, a link at the path still gives a version, that of the link
    // itself, although errands then read as missing.
    if (looked != 0)
        return std::nullopt;
    return FileVersion::of(status);
}

void ErrandStore::save(const QString &section, const QString &errand)
{
    throwWithoutAPath();
    // A refused write throws, which skips the callbacks. The temporary ErrandFile is gone when
    // this statement ends, so callbacks can read through this store again.
    ErrandFile(*path_, buffer_, finalLink_).write(section, errandKey(), errand);
    tellOfTheSave();
}

bool ErrandStore::saveIfStill(const QString &section, const QString &opened, const QString &errand)
{
    throwWithoutAPath();
    if (!ErrandFile(*path_, buffer_, finalLink_).writeIfStill(section, errandKey(), opened, errand))
        return false;
    tellOfTheSave();
    return true;
}

void ErrandStore::throwWithoutAPath() const
{
    if (!path_)
        throw AppError(QStringLiteral("用事のファイルの場所がわからないため、保存できません"));
}

void ErrandStore::tellOfTheSave() const
{
    // Callbacks run before the save returns to its caller; an exception from one reaches that
    // caller although the file is already written.
    for (const std::function<void()> &afterSave : afterSave_)
        afterSave();
}

void ErrandStore::saveMany(const QMap<QString, QString> &errands)
{
    throwWithoutAPath();
    // ErrandFile writes nothing for an empty list, and a save that wrote nothing has nobody to tell.
    if (errands.isEmpty())
        return;
    QList<std::pair<QString, QString>> sectionValues;
    // QMap walks its keys in ascending order, so "YYYYMMDD" sections are applied from the earliest
    // day to the latest.
    for (auto day = errands.cbegin(); day != errands.cend(); ++day)
        sectionValues.append({day.key(), day.value()});
    ErrandFile(*path_, buffer_, finalLink_).write(sectionValues, errandKey());
    tellOfTheSave();
}

bool ErrandStore::saveManyIfStill(const QMap<QString, QString> &errands, const QMap<QString, QString> &seen)
{
    throwWithoutAPath();
    // With nothing to compare or write this counts as success, and no callback runs.
    if (errands.isEmpty())
        return true;
    QList<ErrandFile::ExpectedValue> values;
    // For a day absent from `seen`, value() gives an empty text, which matches a day that reads as
    // having no errand.
    for (auto day = errands.cbegin(); day != errands.cend(); ++day)
        values.append({day.key(), seen.value(day.key()), day.value()});
    if (!ErrandFile(*path_, buffer_, finalLink_).writeIfStill(values, errandKey()))
        return false;
    tellOfTheSave();
    return true;
}

QList<ErrandStore::StoredSection> ErrandStore::sectionsNamed(const QString &namePrefix, const QStringList &keys) const
{
    QList<StoredSection> sections;
    if (!path_)
        return sections;
    // The loop walks the returned list, which owns its values, so it needs nothing more from the
    // ErrandFile that read them.
    for (auto &[section, values] : ErrandFile(*path_, buffer_, finalLink_).readSections(namePrefix, keys))
        sections.append({section, values});
    return sections;
}

bool ErrandStore::saveSectionIfStill(const QString &section, const QStringList &keys,
                                     const QList<std::optional<QString>> &expected, const QStringList &values)
{
    throwWithoutAPath();
    if (!ErrandFile(*path_, buffer_, finalLink_).writeSectionIfStill(section, keys, expected, values))
        return false;
    tellOfTheSave();
    return true;
}

bool ErrandStore::removeSectionIfStill(const QString &section, const QStringList &keys,
                                       const QList<std::optional<QString>> &expected)
{
    throwWithoutAPath();
    switch (ErrandFile(*path_, buffer_, finalLink_).removeSectionIfStill(section, keys, expected)) {
    case ErrandFile::SectionRemoval::Removed:
        tellOfTheSave();
        return true;
    // The section is already absent, as the caller expected, so this is success; nothing was
    // written and the callbacks stay silent.
    case ErrandFile::SectionRemoval::NothingToRemove:
        return true;
    case ErrandFile::SectionRemoval::ReadsOtherwise:
        break;
    }
    return false;
}
