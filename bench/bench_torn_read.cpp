// Another program rewrites the errand file in place, over and over, while the program saves a day. No
// lock holds such a program back. Its rewrites alternate between two versions of the same size, and it
// writes each either after truncating the file (in 64 KiB parts) or over the old bytes without
// truncating (in 4 KiB parts, 64 KiB parts or one write()), with a pause of 0, 1 or 5 ms before the
// next. The save compares the file's version around its read and reads it again before its rename,
// starting over when it changed. This counts how often a save still builds on a torn read: the file it
// leaves is neither of the other program's versions nor one of them with the saved day. Prints;
// asserts nothing.

#include "errand_file/errand_file.h"
#include "errand_file/internal/read_buffer.h"
#include "foundation/app_error.h"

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

struct Rewriter {
    const char *name;
    bool truncates;
    qsizetype partSize; // 0: the whole version in one write()
};

QByteArray tenYears(const QString &errand)
{
    QString text;
    const QDate first(2016, 1, 1);
    for (int day = 0; day < 3653; ++day)
        text += QStringLiteral("[%1]\r\nYouzi=%2日目：%3、買い物、郵便局へ行く、打ち合わせ、誕生日\r\n")
                    .arg(first.addDays(day).toString(QStringLiteral("yyyyMMdd")))
                    .arg(day)
                    .arg(errand);
    return text.toUtf8();
}

void rewriteInPlace(const Rewriter &rewriter, const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (rewriter.truncates ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return;
    const qsizetype partSize = rewriter.partSize > 0 ? rewriter.partSize : bytes.size();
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

void measure(const Rewriter &rewriter, int pauseMicroseconds)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray nativePath = QFile::encodeName(path);
    // Two versions of the same size: "歯医者" and "眼科医" take the same bytes.
    const QByteArray versions[] = {tenYears(QStringLiteral("歯医者")), tenYears(QStringLiteral("眼科医"))};
    const QByteArray day = QStringLiteral("[20991231]\r\nYouzi=保存した用事\r\n").toUtf8();
    ReadBuffer buffer;

    int torn = 0;
    int refused = 0;
    int otherWon = 0;
    for (int trial = 0; trial < trials; ++trial) {
        rewriteInPlace({"", true, 0}, nativePath, versions[0]);
        std::atomic<bool> stop = false;
        std::thread other([&] {
            for (int round = 1; !stop; ++round) {
                rewriteInPlace(rewriter, nativePath, versions[round % 2]);
                ::usleep(useconds_t(pauseMicroseconds));
            }
        });
        // Let the other program get going at a different point of its write in each trial.
        ::usleep(useconds_t(97 * (trial % 23)));
        bool wasRefused = false;
        try {
            ErrandFile(nativePath, buffer)
                .write(QStringLiteral("20991231"), QStringLiteral("Youzi"), QStringLiteral("保存した用事"));
        } catch (const AppError &) {
            wasRefused = true;
        }
        stop = true;
        other.join();
        const QByteArray result = fileBytes(path);
        const bool otherVersion = result == versions[0] || result == versions[1];
        if (!otherVersion && result != versions[0] + day && result != versions[1] + day)
            ++torn;
        else if (wasRefused)
            ++refused;
        else if (otherVersion)
            ++otherWon;
    }
    std::printf("  %-32s pause %4d us: torn saves %3d per %d trials (%4.1f %%); refused after starting over %3d; "
                "saved, then overwritten by the other program %3d\n",
                rewriter.name, pauseMicroseconds, torn, trials, 100.0 * torn / trials, refused, otherWon);
    std::fflush(stdout);
}

} // namespace

int main()
{
    std::printf("Saves against a program that rewrites the file (10 years, 1.1 MB) in place in a loop:\n");
    const Rewriter rewriters[] = {
        {"truncating, 64 KiB parts", true, 64 * 1024},
        {"not truncating, 4 KiB parts", false, 4 * 1024},
        {"not truncating, 64 KiB parts", false, 64 * 1024},
        {"not truncating, one write()", false, 0},
    };
    for (const Rewriter &rewriter : rewriters) {
        for (const int pause : {0, 1000, 5000})
            measure(rewriter, pause);
    }
    return 0;
}
