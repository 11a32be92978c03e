#pragma once

// Reading and writing whole files in tests: the golden fixtures of tests/data, and the files a test
// makes.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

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

// Gives a file the modification time of one written long ago (its change time becomes the present): a
// save then takes it as it is, as it takes any file that nobody wrote lately, instead of waiting for a
// write in place that might still be going on (errand_file/atomic_file_save.h). For a file that stands
// for what lay on the disk before the test.
inline void markWrittenLongAgo(const QString &path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the times of %s", qPrintable(path));
}
