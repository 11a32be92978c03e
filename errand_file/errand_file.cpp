#include "errand_file/errand_file.h"

#include "errand_file/atomic_file_save.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/ini_document.h"
#include "errand_file/read_buffer.h"
#include "errand_file/stored_value.h"

ErrandFile::ErrandFile(QByteArray path)
    : path_(std::move(path)), ownBuffer_(std::make_unique<ReadBuffer>()), buffer_(*ownBuffer_)
{
}

ErrandFile::ErrandFile(QByteArray path, ReadBuffer &buffer) : path_(std::move(path)), buffer_(buffer) {}

ErrandFile::~ErrandFile() = default;

const IniDocument &ErrandFile::document()
{
    if (!document_) {
        const FileSnapshot file = FileSnapshot::takeSteady(path_, buffer_);
        document_ =
            std::make_unique<IniDocument>(file.outcome == FileSnapshot::Outcome::Read ? file.bytes : QByteArray());
    }
    return *document_;
}

QString ErrandFile::read(const QString &section, const QString &key, const QString &defaultValue)
{
    const std::optional<QString> value = document().value(section, key);
    return value ? StoredValue::toErrand(*value) : defaultValue;
}

QStringList ErrandFile::read(const QStringList &sections, const QString &key, const QString &defaultValue)
{
    QStringList errands;
    for (const std::optional<QString> &value : document().values(sections, key))
        errands.append(value ? StoredValue::toErrand(*value) : defaultValue);
    return errands;
}

QList<std::pair<QString, QString>> ErrandFile::readAll(const QString &key)
{
    QList<std::pair<QString, QString>> all;
    for (const IniDocument::SectionValue &section : document().sectionValues(key))
        if (section.value)
            all.append({section.section, StoredValue::toErrand(*section.value)});
    return all;
}

void ErrandFile::write(const QString &section, const QString &key, const QString &value)
{
    // Lets go of the bytes of the last read, so that the save reads into the same memory.
    document_.reset();
    saveAtomically(path_, buffer_, [&](QByteArray current) {
        return IniDocument(std::move(current)).withValue(section, key, StoredValue::fromErrand(value));
    });
}

bool ErrandFile::writeIfStill(const QString &section, const QString &key, const QString &expected, const QString &value)
{
    // Leaves the save from within its edit, before anything is written.
    struct StoredValueDiffers {};
    document_.reset();
    try {
        saveAtomically(path_, buffer_, [&](QByteArray current) {
            const IniDocument document(std::move(current));
            const std::optional<QString> stored = document.value(section, key);
            if ((stored ? StoredValue::toErrand(*stored) : QString()) != expected)
                throw StoredValueDiffers();
            return document.withValue(section, key, StoredValue::fromErrand(value));
        });
    } catch (const StoredValueDiffers &) {
        return false;
    }
    return true;
}

void ErrandFile::write(const QList<std::pair<QString, QString>> &sectionValues, const QString &key)
{
    if (sectionValues.isEmpty())
        return;
    document_.reset();
    saveAtomically(path_, buffer_, [&](QByteArray current) {
        // Each value is spliced into the bytes the one before it left; the last splice is the save's.
        for (qsizetype i = 0; i + 1 < sectionValues.size(); ++i) {
            const auto &[section, value] = sectionValues[i];
            const FileSplice splice =
                IniDocument(std::move(current)).withValue(section, key, StoredValue::fromErrand(value));
            QByteArray next;
            next.reserve(splice.base.size() - splice.removed + splice.inserted.size());
            for (const QByteArrayView piece : splice.pieces())
                next.append(piece);
            current = std::move(next);
        }
        const auto &[section, value] = sectionValues.last();
        return IniDocument(std::move(current)).withValue(section, key, StoredValue::fromErrand(value));
    });
}
