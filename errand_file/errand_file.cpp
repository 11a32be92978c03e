#include "errand_file/errand_file.h"

#include "errand_file/atomic_file_save.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/section_pieces.h"
#include "errand_file/internal/stored_value.h"

ErrandFile::ErrandFile(QByteArray path)
    : path_(std::move(path)), ownBuffer_(std::make_unique<ReadBuffer>()), buffer_(*ownBuffer_)
{
}

ErrandFile::ErrandFile(QByteArray path, ReadBuffer &buffer, FinalLink finalLink)
    : path_(std::move(path)), finalLink_(finalLink), buffer_(buffer)
{
}

ErrandFile::~ErrandFile() = default;

namespace {

constexpr int steadyAttempts = 5;

} // namespace

FileSnapshot::Outcome ErrandFile::walk(const SectionInterest &interest, const std::function<void()> &restart,
                                       const std::function<bool(const IniDocument &)> &visit)
{
    for (int attempt = 0; attempt < steadyAttempts; ++attempt) {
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
    return read(QStringList{section}, key, defaultValue).front();
}

QStringList ErrandFile::read(const QStringList &sections, const QString &key, const QString &defaultValue)
{
    std::optional<IniDocument::ValueSearch> search;
    const SectionInterest interest{IniDocument::foldedName(key),
                                   [&](const QString &section, bool whole) { return search->wants(section, whole); }};
    walk(
        interest, [&] { search.emplace(sections, key); },
        [&](const IniDocument &piece) {
            piece.lookUp(*search);
            return !search->isComplete();
        });
    QStringList errands;
    for (const std::optional<QString> &value : search->values())
        errands.append(value ? StoredValue::toErrand(*value) : defaultValue);
    return errands;
}

QList<std::pair<QString, QString>> ErrandFile::readAll(const QString &key)
{
    return readAllSteadily(key).value_or(QList<std::pair<QString, QString>>());
}

std::optional<QList<std::pair<QString, QString>>> ErrandFile::readAllSteadily(const QString &key)
{
    QList<IniDocument::SectionValue> sections;
    QSet<QString> seen;
    // Every section but one of a name seen before.
    const SectionInterest interest{IniDocument::foldedName(key), [&](const QString &section, bool whole) {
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
    if (outcome == FileSnapshot::Outcome::Changed || outcome == FileSnapshot::Outcome::Unreadable ||
        outcome == FileSnapshot::Outcome::TooLarge)
        return std::nullopt;
    QList<std::pair<QString, QString>> all;
    for (const IniDocument::SectionValue &section : sections)
        if (section.value)
            all.append({section.section, StoredValue::toErrand(*section.value)});
    return all;
}

void ErrandFile::write(const QString &section, const QString &key, const QString &value)
{
    writeMany({{section, value}}, key, {});
}

bool ErrandFile::writeIfStill(const QString &section, const QString &key, const QString &expected, const QString &value)
{
    return writeIfStill(QList<ExpectedValue>{{section, expected, value}}, key);
}

void ErrandFile::write(const QList<std::pair<QString, QString>> &sectionValues, const QString &key)
{
    writeMany(sectionValues, key, {});
}

bool ErrandFile::writeIfStill(const QList<ExpectedValue> &values, const QString &key)
{
    // Leaves the save from within its edit, before anything is written.
    struct StoredValueDiffers {};
    QList<std::pair<QString, QString>> sectionValues;
    for (const ExpectedValue &value : values)
        sectionValues.append({value.section, value.value});
    try {
        writeMany(sectionValues, key, [&](const IniDocument &current) {
            for (const ExpectedValue &value : values) {
                const std::optional<QString> stored = current.value(value.section, key);
                if ((stored ? StoredValue::toErrand(*stored) : QString()) != value.expected)
                    throw StoredValueDiffers();
            }
        });
    } catch (const StoredValueDiffers &) {
        return false;
    }
    return true;
}

void ErrandFile::writeMany(const QList<std::pair<QString, QString>> &sectionValues, const QString &key,
                           const std::function<void(const IniDocument &current)> &check)
{
    if (sectionValues.isEmpty())
        return;
    std::optional<TextEncoding> savedIn;
    const std::optional<FileVersion> saved = saveAtomically(path_, buffer_, [&](const FileSnapshot &current) {
        // Read before and unchanged since, the file's encoding is known; else its bytes decide it.
        std::optional<IniDocument> document;
        const std::optional<TextEncoding> known =
            current.outcome == FileSnapshot::Outcome::Read ? buffer_.knownEncoding().of(current.version) : std::nullopt;
        if (known)
            document.emplace(current.bytes, *known, true);
        else
            document.emplace(current.bytes);
        if (check)
            check(*document);
        // Each value is spliced into the bytes the one before it left; the last splice is the save's.
        for (qsizetype i = 0;; ++i) {
            const auto &[section, value] = sectionValues[i];
            IniDocument::Edit edit = document->edited(section, key, StoredValue::fromErrand(value));
            if (i + 1 == sectionValues.size()) {
                savedIn = edit.encoding;
                return edit.splice;
            }
            QByteArray next;
            next.reserve(edit.splice.base.size() - edit.splice.removed + edit.splice.inserted.size());
            for (const QByteArrayView piece : edit.splice.pieces())
                next.append(piece);
            document.emplace(std::move(next), edit.encoding, true);
        }
    });
    // The encoding the last splice was checked in is the saved file's: the next read need not decide it.
    if (saved && savedIn)
        buffer_.knownEncoding().remember(*saved, *savedIn);
}
