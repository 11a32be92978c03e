#pragma once

#include <QString>
#include <QStringList>

// The errand file as the windows use it: one object for the program's life, built by main() from the
// file's path and handed to both windows (tests hand in one in a temporary folder). Each call opens
// the file, reads or saves, and releases it before returning; nothing is cached between calls. Every
// errand is the "Youzi" value of its day's section.
class ErrandStore {
public:
    explicit ErrandStore(QString path) : path_(std::move(path)) {}

    const QString &path() const { return path_; }

    // The errand saved under `section` ("YYYYMMDD"), or the empty text. Never fails.
    QString errandOf(const QString &section) const;

    // errandOf for each of `sections`, in their order, from one read of the file.
    QStringList errandsOf(const QStringList &sections) const;

    // Saves the errand of one day, changing no other byte of the file. Throws the write error
    // AppError("<path> に書き込めません.\n<reason>") when the system refuses; nothing changes then.
    void save(const QString &section, const QString &errand);

private:
    QString path_;
};
