#pragma once

// Reading and writing whole files in tests: the golden fixtures of tests/data, and the files a test
// makes.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

// The bytes of tests/data/<relativePath>; a missing fixture ends the test program.
inline QByteArray testData(const QString &relativePath)
{
    QFile file(QStringLiteral(HIBINOWA_TEST_DATA "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    return file.readAll();
}

// The bytes of a file, or none when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a whole file in one step, as another program's save would.
inline void saveBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
}
