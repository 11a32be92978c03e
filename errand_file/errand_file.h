#pragma once

#include <QString>
#include <memory>

class IniDocument;
struct FileSplice;

// The access object of the errand file: one per user action, released before the action's handler
// ends. Constructing it never touches the file and cannot fail.
class ErrandFile {
public:
    explicit ErrandFile(QString path);
    ~ErrandFile();
    ErrandFile(const ErrandFile &) = delete;
    ErrandFile &operator=(const ErrandFile &) = delete;

    // The value of `key` in `section`, or defaultValue when the file, the section or the key is
    // missing (an unreadable file reads as missing). Never fails. The file is read and parsed by the
    // first read only; later reads of this object use that parse. Values come back exactly as saved,
    // except that any line break comes back as CR LF.
    QString read(const QString &section, const QString &key, const QString &defaultValue = QString());

    // Saves one value: atomic, durable, locked against other copies of the program, and changing no
    // byte of the file that it need not change. Throws AppError("<full path> に書き込めません") when
    // the system refuses; nothing on disk changes then.
    void write(const QString &section, const QString &key, const QString &value);

private:
    const IniDocument &document();

    QString path_;
    std::unique_ptr<IniDocument> document_;
    // What this object last saved, parsed only if it reads again.
    std::unique_ptr<FileSplice> savedContent_;
};
