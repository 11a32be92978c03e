// How long the errand file takes with 100 years of daily errands (36 525 sections of about 100
// characters), in UTF-8 and in CP932: opening a day, the 41 reads of a search on one open, and saving
// a day, each against the time to read the file's bytes into memory. Targets: opening and searching
// within 3x that time, saving within 3x that time plus one flush to disk. Prints; asserts nothing.

#include "errand_file/cp932_codec.h"
#include "errand_file/errand_file.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int days = 36'525;
constexpr int repetitions = 31;
const QDate firstDay(1926, 1, 1);

QString dayKey(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// About 100 characters of kana, kanji and digits, different for every day.
QString errandOf(int day)
{
    static const QString words[] = {QStringLiteral("歯医者"),       QStringLiteral("買い物"),
                                    QStringLiteral("郵便局へ行く"), QStringLiteral("打ち合わせ"),
                                    QStringLiteral("誕生日"),       QStringLiteral("ゴミ出し"),
                                    QStringLiteral("銀行"),         QStringLiteral("図書館で本を返す")};
    QString text = QStringLiteral("%1日目：").arg(day);
    for (int i = 0; text.size() < 100; ++i)
        text += words[(day * 7 + i * 3) % 8] + u'、';
    return text.left(100);
}

QByteArray errandFileText()
{
    QString text;
    text.reserve(days * 120);
    for (int day = 0; day < days; ++day)
        text += u'[' + dayKey(firstDay.addDays(day)) + QStringLiteral("]\r\nYouzi=") + errandOf(day) +
                QStringLiteral("\r\n");
    return text.toUtf8();
}

double median(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

qint64 threadCpuNanoseconds()
{
    timespec now;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The median time of `run`, and the median processor time this thread spent in it: on a machine that
// other work shares, the second shows what the time would be without the waits for a processor.
struct Timing {
    double milliseconds;
    double cpuMilliseconds;
};

Timing medianTiming(const std::function<void(int)> &run)
{
    std::vector<qint64> times;
    std::vector<qint64> cpuTimes;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        const qint64 cpuStart = threadCpuNanoseconds();
        timer.start();
        run(i);
        times.push_back(timer.nsecsElapsed());
        cpuTimes.push_back(threadCpuNanoseconds() - cpuStart);
    }
    return {median(times), median(cpuTimes)};
}

Timing readBytesTiming(const QString &path)
{
    return medianTiming([&](int) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
            qFatal("cannot read %s", qPrintable(path));
    });
}

// Writing a file of the same size and flushing it and its folder to disk: what any durable save of
// these bytes costs, whatever else it does.
void writeAndFlush(const QString &folder, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/flush.tmp"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        qFatal("cannot write the flush probe");
    ::close(fd);
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folderFd);
    ::close(folderFd);
}

void measure(const char *title, const QString &path, const QByteArray &bytes, const QString &folder)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    const QString youzi = QStringLiteral("Youzi");
    const Timing read = readBytesTiming(path);
    const Timing open = medianTiming([&](int i) {
        ErrandFile file(path);
        if (file.read(dayKey(firstDay.addDays(days / 2 + i)), youzi).isEmpty())
            qFatal("day not found");
    });
    const Timing search = medianTiming([&](int i) {
        ErrandFile file(path);
        const QDate gridStart = firstDay.addDays(days / 3 + 31 * i);
        for (int cell = 0; cell < 41; ++cell)
            file.read(dayKey(gridStart.addDays(cell)), youzi);
    });
    // Saves and flush probes take turns, so that both meet the same disk.
    std::vector<qint64> saves;
    std::vector<qint64> flushes;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        ErrandFile(path).write(dayKey(firstDay.addDays(days / 4 + 97 * i)), youzi,
                               errandOf(i) + QStringLiteral("（変更）"));
        saves.push_back(timer.nsecsElapsed());
        timer.restart();
        writeAndFlush(folder, bytes);
        flushes.push_back(timer.nsecsElapsed());
    }
    const double save = median(saves);
    const double flush = median(flushes);

    std::printf("%s: %.1f MB; reading its bytes into memory takes %.2f ms (processor %.2f ms)\n", title,
                double(bytes.size()) / 1e6, read.milliseconds, read.cpuMilliseconds);
    std::printf("  open a day           %7.2f ms = %.2fx the read (processor %.2fx; target 3x)\n", open.milliseconds,
                open.milliseconds / read.milliseconds, open.cpuMilliseconds / read.cpuMilliseconds);
    std::printf("  search, 41 sections  %7.2f ms = %.2fx the read (processor %.2fx; target 3x)\n", search.milliseconds,
                search.milliseconds / read.milliseconds, search.cpuMilliseconds / read.cpuMilliseconds);
    std::printf("  save a day           %7.2f ms = %.2fx the read + one write and flush of the file, %.2f ms "
                "(target 3x + flush)\n",
                save, (save - flush) / read.milliseconds, flush);
}

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray utf8 = errandFileText();
    measure("UTF-8", path, utf8, folder.path());
    measure("CP932", path, *Cp932Codec::encode(QString::fromUtf8(utf8)), folder.path());
    return 0;
}
