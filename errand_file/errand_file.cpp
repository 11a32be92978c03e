#include "errand_file/errand_file.h"

#include "errand_file/atomic_file_save.h"
#include "errand_file/file_reader.h"
#include "errand_file/file_splice.h"
#include "errand_file/ini_document.h"
#include "errand_file/stored_value.h"

ErrandFile::ErrandFile(QString path) : path_(std::move(path)) {}

ErrandFile::~ErrandFile() = default;

const IniDocument &ErrandFile::document()
{
    if (savedContent_) {
        document_ = std::make_unique<IniDocument>(savedContent_->applied());
        savedContent_.reset();
    } else if (!document_) {
        IniDocument::Loader loader;
        FileReader::Result file =
            FileReader::read(path_, [&](QByteArrayView bytes, qsizetype size) { loader.arrived(bytes, size); });
        // A file that could not be read whole reads as missing; what the loader saw of it is dropped.
        document_ = std::make_unique<IniDocument>(file.outcome == FileReader::Outcome::Read
                                                      ? loader.finish(std::move(file.bytes))
                                                      : IniDocument(QByteArray()));
    }
    return *document_;
}

QString ErrandFile::read(const QString &section, const QString &key, const QString &defaultValue)
{
    const std::optional<QString> value = document().value(section, key);
    return value ? StoredValue::toErrand(*value) : defaultValue;
}

void ErrandFile::write(const QString &section, const QString &key, const QString &value)
{
    AtomicFileSave save(path_);
    IniDocument::Loader loader;
    std::optional<QByteArray> bytes =
        save.currentBytes([&](QByteArrayView read, qsizetype size) { loader.arrived(read, size); });
    const IniDocument current = bytes ? loader.finish(std::move(*bytes)) : IniDocument(QByteArray());
    FileSplice saved = current.withValue(section, key, StoredValue::fromErrand(value));
    save.replaceWith(saved.pieces());
    document_.reset();
    savedContent_ = std::make_unique<FileSplice>(std::move(saved));
}
