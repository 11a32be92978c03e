#pragma once

// The errand file a test works on: seeded with raw bytes where the test needs stored errands, read
// back byte for byte, and gone with the test.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
