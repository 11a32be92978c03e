/*
 * Reads and writes texts in a file of sections and keys. Reads go through walk(), which hands the
 * file to a visitor piece by piece and starts over when the file changed under it. Writes go
 * through writeMany(), which applies its changes within one saveAtomically(), so they reach the
 * file together or not at all. The conditional writes add a check that runs on the content that
 * save has read, and leave it by an exception when the stored values differ. Reads and saves share
 * buffer_, which also passes on the encoding a save has settled.
 */
#include "errand_file/errand_file.h"

#include "errand_file/atomic_file_save.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/section_pieces.h"
#include "errand_file/internal/stored_value.h"

// buffer_ refers to what ownBuffer_ holds, so ownBuffer_ must be initialised first: the class has
// to declare it before buffer_.
ErrandFile::ErrandFile(QByteArray path)
    : path_(std::move(path)), ownBuffer_(std::make_unique<ReadBuffer>()), buffer_(*ownBuffer_)
{
}

// The buffer stays the caller's and must outlive this object.
ErrandFile::ErrandFile(QByteArray path, ReadBuffer &buffer, FinalLink finalLink)
    : path_(std::move(path)), finalLink_(finalLink), buffer_(buffer)
{
}

// Defined here, where ReadBuffer is a complete type, as unique_ptr needs to delete it.
ErrandFile::~ErrandFile() = default;

namespace {

constexpr int steadyAttempts = 5;

} // namespace

FileSnapshot::Outcome ErrandFile::walk(const SectionInterest &interest, const std::function<void()> &restart,
                                       const std::function<bool(const IniDocument &)> &visit)
{
    for (int attempt = 0; attempt < steadyAttempts; ++attempt) {
        // Runs before the first pass too: it drops what an abandoned pass collected, and read()
        // relies on it to create its search.
        restart();
        const FileSnapshot::Outcome outcome = readSectionPieces(path_, buffer_, interest, visit, finalLink_);
        if (outcome != FileSnapshot::Outcome::Changed)
            return outcome;
    }
    // A file that keeps changing reads as missing, as one that cannot be read does.
    restart();
    return FileSnapshot::Outcome::Changed;
}

QString ErrandFile::read(const QString &section, const QString &key, const QString &defaultValue)
{
    // front() needs one entry even when nothing was found; the list read gives the default in that
    // case.
    return read(QStringList{section}, key, defaultValue).front();
}

QStringList ErrandFile::read(const QStringList &sections, const QString &key, const QString &defaultValue)
{
    std::optional<IniDocument::ValueSearch> search;
    const SectionInterest interest{IniDocument::foldedName(key),
                                   [&](const QString &section, bool whole) { return search->wants(section, whole); }};
    // The outcome is not looked at: a value that was not found becomes the default, whether the
    // file lacks it or could not be read.
    walk(
        interest, [&] { search.emplace(sections, key); },
        [&](const IniDocument &piece) {
            piece.lookUp(*search);
            // False ends the walk, so the rest of the file is not read once the search is
            // complete.
            return !search->isComplete();
        });
    QStringList errands;
    for (const std::optional<QString> &value : search->values())
        errands.append(value ? StoredValue::toErrand(*value) : defaultValue);
    return errands;
}

QList<std::pair<QString, QString>> ErrandFile::readAll(const QString &key)
{
    // Here a file that could not be read looks like an empty one; callers that must tell them
    // apart use readAllSteadily().
    return readAllSteadily(key).value_or(QList<std::pair<QString, QString>>());
}

std::optional<QList<std::pair<QString, QString>>> ErrandFile::readAllSteadily(const QString &key)
{
    QList<IniDocument::SectionValue> sections;
    QSet<QString> seen;
    // Every section but one of a name seen before.
    const SectionInterest interest{IniDocument::foldedName(key), [&](const QString &section, bool whole) {
                                       // A name not read whole cannot be compared with those seen,
                                       // so its section stays wanted.
                                       return !whole || !seen.contains(IniDocument::foldedName(section));
                                   }};
    const FileSnapshot::Outcome outcome = walk(
        interest,
        [&] {
            sections.clear();
            seen.clear();
        },
        [&](const IniDocument &piece) {
            piece.appendSectionValues(key, sections, seen);
            return true;
        });
    // Only these outcomes give nullopt. A missing file goes on below and gives an empty list.
    if (outcome == FileSnapshot::Outcome::Changed || outcome == FileSnapshot::Outcome::Unreadable ||
        outcome == FileSnapshot::Outcome::TooLarge)
        return std::nullopt;
    QList<std::pair<QString, QString>> all;
    for (const IniDocument::SectionValue &section : sections)
        if (section.value)
            all.append({section.section, StoredValue::toErrand(*section.value)});
    return all;
}

QList<std::pair<QString, ErrandFile::KeyValues>> ErrandFile::readSections(const QString &namePrefix,
                                                                          const QStringList &keys)
{
    QList<IniDocument::SectionValues> sections;
    QSet<QString> seen;
    // The walk reads whole the line of the interest's key alone: the last key's, the one value that may be
    // long.
    const SectionInterest interest{
        IniDocument::foldedName(keys.isEmpty() ? QString() : keys.back()), [&](const QString &section, bool whole) {
            if (whole)
                return IniDocument::nameBeginsWith(section, namePrefix) &&
                       !seen.contains(IniDocument::foldedName(section));
            // What was read of a long name may end in a character cut in two, which reads as U+FFFD.
            QStringView begins(section);
            while (begins.endsWith(QChar::ReplacementCharacter))
                begins.chop(1);
            // The part read may be longer or shorter than the prefix, so either may begin the
            // other. With the prefix "abcdef", "abcdefgh" passes the first test, "abc" the second,
            // and "abx" neither.
            return IniDocument::nameBeginsWith(begins, namePrefix) || IniDocument::nameBeginsWith(namePrefix, begins);
        }};
    walk(
        interest,
        [&] {
            sections.clear();
            seen.clear();
        },
        [&](const IniDocument &piece) {
            piece.appendSectionsNamed(namePrefix, keys, sections, seen);
            return true;
        });
    QList<std::pair<QString, KeyValues>> read;
    for (IniDocument::SectionValues &section : sections) {
        // Converted in place; a key the section lacks stays nullopt. The result can serve as the
        // expected values of writeSectionIfStill() and removeSectionIfStill(), which convert what
        // is stored in the same way before comparing.
        for (std::optional<QString> &value : section.values) {
            if (value)
                value = StoredValue::toErrand(*value);
        }
        read.append({section.section, section.values});
    }
    return read;
}

ErrandFile::Change ErrandFile::storing(const QString &section, const QString &key, const QString &value)
{
    // Captures copies, since the change runs later, inside the save, and runs again when that save
    // starts over.
    return [=](const IniDocument &document) { return document.edited(section, key, StoredValue::fromErrand(value)); };
}

void ErrandFile::write(const QString &section, const QString &key, const QString &value)
{
    // Without a check, the value is written whatever the file holds by then.
    writeMany({storing(section, key, value)}, {});
}

bool ErrandFile::writeIfStill(const QString &section, const QString &key, const QString &expected, const QString &value)
{
    return writeIfStill(QList<ExpectedValue>{{section, expected, value}}, key);
}

void ErrandFile::write(const QList<std::pair<QString, QString>> &sectionValues, const QString &key)
{
    QList<Change> changes;
    for (const auto &[section, value] : sectionValues)
        changes.append(storing(section, key, value));
    // One save for the whole list; a later pair is applied to the content the earlier ones left.
    writeMany(changes, {});
}

namespace {

// Leaves a save from within its edit, before anything is written.
struct StoredValueDiffers {};

} // namespace

bool ErrandFile::writeIfStill(const QList<ExpectedValue> &values, const QString &key)
{
    QList<Change> changes;
    for (const ExpectedValue &value : values)
        changes.append(storing(value.section, key, value.value));
    // Only a differing value becomes false. A save that is refused throws AppError, which passes
    // through to the caller.
    try {
        writeMany(changes, [&](const IniDocument &current) {
            for (const ExpectedValue &value : values) {
                const std::optional<QString> stored = current.value(value.section, key);
                // An absent value counts as empty text here, so it passes when the expected text
                // is empty. stillReading() is stricter.
                if ((stored ? StoredValue::toErrand(*stored) : QString()) != value.expected)
                    throw StoredValueDiffers();
            }
        });
    } catch (const StoredValueDiffers &) {
        return false;
    }
    return true;
}

namespace {

// The check of a save that must find `section`'s `keys` as they were read.
std::function<void(const IniDocument &)> stillReading(const QString &section, const QStringList &keys,
                                                      const ErrandFile::KeyValues &expected)
{
    return [=](const IniDocument &current) {
        ErrandFile::KeyValues stored = current.keyValues(section, keys);
        for (std::optional<QString> &value : stored) {
            if (value)
                value = StoredValue::toErrand(*value);
        }
        // Compares optionals, so an absent key differs from one stored empty: expected {nullopt,
        // "x"} does not match stored {"", "x"}.
        if (stored != expected)
            throw StoredValueDiffers();
    };
}

} // namespace

bool ErrandFile::writeSectionIfStill(const QString &section, const QStringList &keys, const KeyValues &expected,
                                     const QStringList &values)
{
    // The loop below indexes both lists by the position in keys, and release builds drop this
    // assertion, so callers must pass lists of equal length.
    Q_ASSERT(values.size() == keys.size() && expected.size() == keys.size());
    QList<Change> changes;
    for (qsizetype i = 0; i < keys.size(); ++i)
        changes.append(storing(section, keys[i], values[i]));
    try {
        writeMany(changes, stillReading(section, keys, expected));
    } catch (const StoredValueDiffers &) {
        return false;
    }
    return true;
}

ErrandFile::SectionRemoval ErrandFile::removeSectionIfStill(const QString &section, const QStringList &keys,
                                                            const KeyValues &expected)
{
    Q_ASSERT(expected.size() == keys.size());
    // Leaves the save before anything is written, as a file without the section needs none.
    struct NoSuchSection {};
    try {
        // The check runs before this change, so differing values give ReadsOtherwise before the
        // section is looked for.
        writeMany({[&](const IniDocument &document) {
                      std::optional<IniDocument::Edit> edit = document.withoutSection(section);
                      if (!edit)
                          throw NoSuchSection();
                      return *std::move(edit);
                  }},
                  stillReading(section, keys, expected));
    } catch (const StoredValueDiffers &) {
        return SectionRemoval::ReadsOtherwise;
    } catch (const NoSuchSection &) {
        return SectionRemoval::NothingToRemove;
    }
    return SectionRemoval::Removed;
}

void ErrandFile::writeMany(const QList<Change> &changes, const std::function<void(const IniDocument &current)> &check)
{
    // The loop below takes changes[0] without asking. With no changes the check does not run
    // either, so a conditional write of an empty list reports success.
    if (changes.isEmpty())
        return;
    std::optional<TextEncoding> savedIn;
    // May run several times in one call, as saveAtomically() starts over when another program
    // changed the file. Each run therefore begins from the snapshot it is given, and savedIn keeps
    // the last run's encoding.
    const std::optional<FileVersion> saved = saveAtomically(path_, buffer_, [&](const FileSnapshot &current) {
        // Read before and unchanged since, the file's encoding is known; else its bytes decide it.
        std::optional<IniDocument> document;
        const std::optional<TextEncoding> known =
            current.outcome == FileSnapshot::Outcome::Read ? buffer_.knownEncoding().of(current.version) : std::nullopt;
        if (known)
            document.emplace(current.bytes, *known, true);
        else
            document.emplace(current.bytes);
        // Checked against the content as read, before the first change, under the folder lock of
        // the save that will replace it. An exception from here leaves before the temporary file
        // is created.
        if (check)
            check(*document);
        // Each change is spliced into the bytes the one before it left; the last splice is the save's.
        for (qsizetype i = 0;; ++i) {
            IniDocument::Edit edit = changes[i](*document);
            // With two changes, the first is applied in memory and becomes the new document; the
            // second is the last, so its splice is returned for writing.
            if (i + 1 == changes.size()) {
                savedIn = edit.encoding;
                return edit.splice;
            }
            document.emplace(edit.splice.applied(), edit.encoding, true);
        }
    });
    // The encoding the last splice was checked in is the saved file's: the next read need not decide it.
    if (saved && savedIn)
        buffer_.knownEncoding().remember(*saved, *savedIn);
}
