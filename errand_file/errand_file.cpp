#include "errand_file/errand_file.h"

#include "errand_file/atomic_file_save.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/ini_document.h"
#include "errand_file/stored_value.h"

ErrandFile::ErrandFile(QString path) : path_(std::move(path)) {}

ErrandFile::~ErrandFile() = default;

QString ErrandFile::read(const QString &section, const QString &key, const QString &defaultValue)
{
    if (!document_) {
        FileSnapshot file = FileSnapshot::takeSteady(path_);
        document_ = std::make_unique<IniDocument>(file.outcome == FileSnapshot::Outcome::Read ? std::move(file.bytes)
                                                                                              : QByteArray());
    } else {
        // A second read means more to come: a search reads 41 days from one open. One day alone is
        // found faster by a walk over the headers than by indexing them all.
        document_->indexSections();
    }
    const std::optional<QString> value = document_->value(section, key);
    return value ? StoredValue::toErrand(*value) : defaultValue;
}

void ErrandFile::write(const QString &section, const QString &key, const QString &value)
{
    document_.reset();
    // One lookup: the headers are walked up to the section, not indexed.
    saveAtomically(path_, [&](QByteArray current) {
        return IniDocument(std::move(current)).withValue(section, key, StoredValue::fromErrand(value));
    });
}
