#pragma once

// The errand file the program under test uses (the test executable's name with ".INI"), emptied
// for each test, and seeded with raw bytes where a test needs stored errands.

#include "errand_file/errand_file_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// The system's bytes, as ErrandFile takes them; the test programs live in folders with UTF-8 names.
inline QByteArray testErrandFilePath()
{
    const std::optional<QByteArray> path = errandFilePath();
    if (!path)
        qFatal("the test program's own path is unknown");
    return *path;
}

inline void removeTestErrandFile()
{
    const QString path = testErrandFilePath();
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

inline void seedTestErrandFile(const QByteArray &bytes)
{
    QFile file(testErrandFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot seed %s", qPrintable(file.fileName()));
    file.write(bytes);
}

inline QByteArray testErrandFileBytes()
{
    QFile file(testErrandFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An errand file in a temporary folder of its own, for one test.
class TestErrandFile {
public:
    TestErrandFile()
    {
        if (!folder_.isValid())
            qFatal("cannot make a temporary folder for the errand file");
    }

    QString path() const { return folder_.filePath(QStringLiteral("hibinowa.INI")); }

    void seed(const QByteArray &bytes) const
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot seed %s", qPrintable(file.fileName()));
        file.write(bytes);
    }

    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists() const { return QFileInfo::exists(path()); }

private:
    QTemporaryDir folder_;
};
