// Opening a day in an errand file that holds one very long line, against reading the same file once
// through (as cat does, into a buffer of one piece). The file is warm in the page cache for both; the
// figures are medians of runs that alternate between the two. The lookups go through one reader kept
// from one lookup to the next, as the program's do, which knows the encoding of the file it read before
// while the file stays unchanged; the first lookup, which decides it, is printed beside them. The
// memory is the growth of the process's peak resident set during the lookup of a new reader, which
// decides the encoding too (/proc/self/status VmHWM, reset through /proc/self/clear_refs before it).
//
// - 100 MB of "x" on a line before the first section; 100 MB as another day's errand; 1 GiB of NULs
//   (sparse) before the first section. Each file ends with the day looked up.
// Targets: a lookup takes at most 3x the read, and its peak memory grows by at most twice the file.
// Prints each figure with its target and "met" or "NOT MET"; asserts nothing.

#include "errand_file/errand_file.h"
#include "errand_file/internal/read_buffer.h"
#include "peak_memory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int runs = 11;
constexpr qint64 megabyte = 1000 * 1000;

struct LongLineFile {
    const char *name;
    QByteArray before; // then `length` times `filler`
    char filler;
    qint64 length;
    bool sparse; // the filler is NUL, and left to the file system as a hole
};

const QByteArray lastDay = "\r\n[20260101]\r\nYouzi=元日\r\n";

void make(const QString &path, const LongLineFile &file)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.before) != file.before.size())
        qFatal("cannot write %s", qPrintable(path));
    if (file.sparse) {
        if (!out.resize(file.before.size() + file.length) || !out.seek(out.size()))
            qFatal("cannot write %s", qPrintable(path));
    } else {
        const QByteArray part(1 << 20, file.filler);
        for (qint64 written = 0; written < file.length; written += part.size())
            out.write(part.constData(), std::min<qint64>(part.size(), file.length - written));
    }
    if (out.write(lastDay) != lastDay.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Reads the whole file through a buffer of one piece.
void readThrough(const QByteArray &path)
{
    std::vector<char> piece(ReadBuffer::defaultPieceSize);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && ::read(fd, piece.data(), piece.size()) > 0) {
    }
    ::close(fd);
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

void measure(const LongLineFile &file)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray nativePath = QFile::encodeName(path);
    make(path, file);
    const qint64 size = QFile(path).size();
    readThrough(nativePath); // into the page cache

    QString errand;
    const auto lookUp = [&](ReadBuffer &reader) {
        errand = ErrandFile(nativePath, reader).read(QStringLiteral("20260101"), QStringLiteral("Youzi"));
    };
    ReadBuffer reader;
    QElapsedTimer timer;
    timer.start();
    lookUp(reader);
    const double first = milliseconds(timer);
    bool readRight = errand == QStringLiteral("元日");
    // The two alternate, so that both meet the same load.
    std::vector<double> reads;
    std::vector<double> lookups;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        readThrough(nativePath);
        reads.push_back(milliseconds(timer));
        timer.restart();
        lookUp(reader);
        lookups.push_back(milliseconds(timer));
        readRight = readRight && errand == QStringLiteral("元日");
    }
    const double read = median(reads);
    const double lookup = median(lookups);
    const qint64 memory = peakGrowth([&] {
        ReadBuffer newReader;
        lookUp(newReader);
    });
    readRight = readRight && errand == QStringLiteral("元日");
    const double timeRatio = lookup / read;
    const double memoryRatio = double(memory) / double(size);
    std::printf("%s (%.0f MB):\n  read through %8.1f ms; open a day %8.1f ms = %5.2fx the read, target <= 3x %s\n"
                "  the first lookup, which decides the encoding: %.1f ms = %.2fx the read\n"
                "  peak memory of a new reader's lookup +%.1f MB = %.3fx the file, target <= 2x %s%s\n",
                file.name, double(size) / megabyte, read, lookup, timeRatio, verdict(timeRatio <= 3), first,
                first / read, double(memory) / megabyte, memoryRatio, verdict(memory >= 0 && memoryRatio <= 2),
                readRight ? "" : "; the day read wrong");
    std::fflush(stdout);
}

} // namespace

int main()
{
    const LongLineFile files[] = {
        {"100 MB of x on a line before the first section", QByteArray(), 'x', 100 * megabyte, false},
        {"100 MB as another day's errand", QByteArray("[20251231]\r\nYouzi="), 'x', 100 * megabyte, false},
        {"1 GiB of NULs before the first section", QByteArray(), '\0', (qint64(1) << 30) - lastDay.size(), true},
    };
    for (const LongLineFile &file : files)
        measure(file);
    return 0;
}
