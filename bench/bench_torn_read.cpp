// Another program rewrites the errand file in place, over and over (open with truncation, write in
// parts, close, and a pause of 0, 1 or 5 ms before the next time), while the program saves a day. No lock holds such a
// program back; the save compares the file's version around its read and before its rename and starts over when it
// changed. This counts how often a save still builds on a torn read anyway: the file it leaves is neither the other
// program's whole file nor that file with the saved day. Prints; asserts nothing.

#include "app/app_error.h"
#include "errand_file/errand_file.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int trials = 200;
constexpr qsizetype partSize = 64 * 1024;

QByteArray tenYears()
{
    QString text;
    const QDate first(2016, 1, 1);
    for (int day = 0; day < 3653; ++day)
        text += QStringLiteral("[%1]\r\nYouzi=%2日目：歯医者、買い物、郵便局へ行く、打ち合わせ、誕生日\r\n")
                    .arg(first.addDays(day).toString(QStringLiteral("yyyyMMdd")))
                    .arg(day);
    return text.toUtf8();
}

void rewriteInPlace(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (qsizetype at = 0; at < bytes.size(); at += partSize) {
        if (::write(fd, bytes.constData() + at, size_t(qMin(partSize, bytes.size() - at))) < 0)
            break;
    }
    ::close(fd);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void measure(int pauseMicroseconds)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray other = tenYears();
    const QByteArray saved = other + QStringLiteral("[20991231]\r\nYouzi=保存した用事\r\n").toUtf8();

    int torn = 0;
    int refused = 0;
    int otherWon = 0;
    for (int trial = 0; trial < trials; ++trial) {
        rewriteInPlace(nativePath, other);
        std::atomic<bool> stop = false;
        std::thread rewriter([&] {
            while (!stop) {
                rewriteInPlace(nativePath, other);
                ::usleep(useconds_t(pauseMicroseconds));
            }
        });
        // Let the rewriter get going at a different point of its write in each trial.
        ::usleep(useconds_t(97 * (trial % 23)));
        bool wasRefused = false;
        try {
            ErrandFile(nativePath).write(QStringLiteral("20991231"), QStringLiteral("Youzi"), QStringLiteral("保存した用事"));
        } catch (const AppError &) {
            wasRefused = true;
        }
        stop = true;
        rewriter.join();
        const QByteArray result = fileBytes(path);
        if (result != other && result != saved)
            ++torn;
        else if (wasRefused)
            ++refused;
        else if (result == other)
            ++otherWon;
    }
    std::printf("  pause %4d us: torn %3d of %d (%4.1f %%); refused after starting over %3d; saved, then "
                "overwritten by the other program %3d\n",
                pauseMicroseconds, torn, trials, 100.0 * torn / trials, refused, otherWon);
}

int main()
{
    std::printf("Saves against a program that rewrites the file (10 years, 1.1 MB) in place in a loop:\n");
    for (const int pause : {0, 1000, 5000})
        measure(pause);
    return 0;
}
