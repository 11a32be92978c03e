// The errand file against its floors, with daily errands of about 100 characters over 1, 10, 100 and
// 300 years, in UTF-8 and in CP932. Runs alternate with their floors, so that both meet the same disk
// and the same load; the figures are medians. Every read, the floors' too, goes into a buffer kept from
// one read to the next, as the program's reads do.
//
// - Save a day against the durable floor: the irreducible steps of any safe save of the file with no
//   parsing (the same flock, read the whole file, write the same bytes to a temporary file,
//   fdatasync, rename, fsync the folder), on a copy of the file in the same folder. Judged in processor
//   time (user and system, of the process), which the disk's and the other programs' moods leave alone;
//   wall time printed beside it. Target: save / floor <= 1.35 at 10, 100 and 300 years, in both
//   encodings.
// - Open a day and a search (41 days on one open), against reading the file's bytes (printed, no
//   target) and against QSettings (IniFormat) on a copy of the same bytes changed since its last
//   read. Target: at least 6x faster than QSettings at 10 and 100 years, in both encodings.
// - Growth: open, search and save cost in proportion to the file: a 300-year file at most 3.5x a
//   100-year one in processor time, in each encoding and in each of three runs, the two sizes
//   alternating in each; wall time printed beside it. Each file has its reader, as the program has one
//   for its file.
// - Names that differ only in characters other than ASCII (40 000 sections): opening a day stays
//   within the same multiple of the read as for dates.
// Prints each figure with its target and "met" or "NOT MET"; asserts nothing.

#include "errand_file/errand_file.h"
#include "errand_file/internal/cp932_codec.h"
#include "errand_file/internal/read_buffer.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QDate firstDay(1926, 1, 1);
const QString youzi = QStringLiteral("Youzi");

QString dayKey(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// About 100 characters of kana, kanji and digits, different for every day.
QString errandOf(int day)
{
    const QString words[] = {QStringLiteral("歯医者"),       QStringLiteral("買い物"),
                             QStringLiteral("郵便局へ行く"), QStringLiteral("打ち合わせ"),
                             QStringLiteral("誕生日"),       QStringLiteral("ゴミ出し"),
                             QStringLiteral("銀行"),         QStringLiteral("図書館で本を返す")};
    QString text = QStringLiteral("%1日目：").arg(day);
    for (int i = 0; text.size() < 100; ++i)
        text += words[(day * 7 + i * 3) % 8] + u'、';
    return text.left(100);
}

QString errandFileText(int days)
{
    QString text;
    text.reserve(qsizetype(days) * 120);
    for (int day = 0; day < days; ++day)
        text += u'[' + dayKey(firstDay.addDays(day)) + QStringLiteral("]\r\nYouzi=") + errandOf(day) +
                QStringLiteral("\r\n");
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

double median(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

// The processor time of the process so far (user and system, all its threads), in nanoseconds.
qint64 processorTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What a run took, in milliseconds: on the wall clock, and of the processor.
struct Cost {
    double wall = 0;
    double processor = 0;
};

// Runs the candidates in turn, `repetitions` rounds; the median cost of each, the wall's and the
// processor's taken apart.
std::vector<Cost> alternating(int repetitions, const std::vector<std::function<void(int)>> &candidates)
{
    std::vector<std::vector<qint64>> wall(candidates.size());
    std::vector<std::vector<qint64>> processor(candidates.size());
    for (int i = 0; i < repetitions; ++i) {
        for (size_t c = 0; c < candidates.size(); ++c) {
            QElapsedTimer timer;
            const qint64 processorBefore = processorTime();
            timer.start();
            candidates[c](i);
            wall[c].push_back(timer.nsecsElapsed());
            processor[c].push_back(processorTime() - processorBefore);
        }
    }
    std::vector<Cost> medians;
    for (size_t c = 0; c < candidates.size(); ++c)
        medians.push_back({median(wall[c]), median(processor[c])});
    return medians;
}

// Reads the whole file into `buffer`, whose memory serves every read, as the program's reads share one.
qsizetype readBytes(const QString &path, ReadBuffer &buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0)
        qFatal("cannot read %s", qPrintable(path));
    const qsizetype size = qsizetype(status.st_size);
    char *data = buffer.room(size);
    for (qsizetype done = 0; done < size;) {
        const ssize_t count = ::read(fd, data + done, size_t(size - done));
        if (count <= 0)
            qFatal("cannot read %s", qPrintable(path));
        done += count;
    }
    ::close(fd);
    return size;
}

// The durable floor of a save: what any save of the file that survives a crash does, without
// looking at the content.
void durableFloor(const QString &path, const QString &folder, ReadBuffer &buffer)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || ::flock(folderFd, LOCK_EX) != 0)
        qFatal("floor: cannot lock the folder");
    const qsizetype size = readBytes(path, buffer);
    const QByteArray bytes = buffer.bytes();
    const QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.floor.tmp"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(size)) != size || ::fdatasync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("floor: cannot save");
    ::fsync(folderFd);
    ::close(folderFd);
}

// A new modification time for each call, so that QSettings reads the file again instead of answering
// from its cache.
class Toucher {
public:
    void touch(const QString &path)
    {
        ++nanoseconds_;
        const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + nanoseconds_, nanoseconds_}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }

private:
    long nanoseconds_ = 0;
};

struct Figures {
    double bytes = 0;
    double read = 0;
    double open = 0;
    double search = 0;
    Cost save;
    Cost floor;
};

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

Figures measure(const char *encoding, int years, bool withQSettings, Toucher &toucher)
{
    const int days = int(firstDay.daysTo(firstDay.addYears(years)));
    // Small files: more rounds, as a millisecond of other work on the machine weighs more there.
    const int repetitions = years >= 300 ? 11 : years >= 100 ? 21 : 41;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QString text = errandFileText(days);
    const QByteArray bytes = qstrcmp(encoding, "UTF-8") == 0 ? text.toUtf8() : *Cp932Codec().encode(text);
    writeFile(path, bytes);
    const QByteArray native = QFile::encodeName(path);
    // As the program keeps one for all its reads; the floors have one of their own.
    ReadBuffer buffer;
    ReadBuffer floorBuffer;
    const auto day = [&](int i) { return dayKey(firstDay.addDays((days / 2 + 97 * i) % days)); };

    Figures figures;
    figures.bytes = double(bytes.size());
    const std::vector<Cost> reading =
        alternating(repetitions, {[&](int) { readBytes(path, floorBuffer); },
                                  [&](int i) {
                                      if (ErrandFile(native, buffer).read(day(i), youzi).isEmpty())
                                          qFatal("day not found");
                                  },
                                  [&](int i) {
                                      // As the main window searches: the 41 days from one open.
                                      const QDate gridStart =
                                          firstDay.addDays((days / 3 + 31 * i) % std::max(1, days - 42));
                                      QStringList gridDays;
                                      for (int cell = 0; cell < 41; ++cell)
                                          gridDays.append(dayKey(gridStart.addDays(cell)));
                                      ErrandFile(native, buffer).read(gridDays, youzi);
                                  }});
    figures.read = reading[0].wall;
    figures.open = reading[1].wall;
    figures.search = reading[2].wall;
    // The floor saves a copy of its own in the same folder: a save waits for a file that another program
    // wrote an instant before to settle (errand_file/atomic_file_save.h), and the floor is to price what
    // a save does itself.
    const QString floorPath = folder.filePath(QStringLiteral("floor.INI"));
    writeFile(floorPath, bytes);
    const std::vector<Cost> saving =
        alternating(repetitions, {[&](int i) { ErrandFile(native, buffer).write(day(i), youzi, errandOf(i) + u'。'); },
                                  [&](int) { durableFloor(floorPath, folder.path(), floorBuffer); }});
    figures.save = saving[0];
    figures.floor = saving[1];

    std::printf("%s, %d years (%d sections, %.1f MB): reading the bytes %.2f ms\n", encoding, years, days,
                figures.bytes / 1e6, figures.read);
    const double saveRatio = figures.save.processor / figures.floor.processor;
    std::printf("  save a day          %8.2f ms of processor = %.2fx the durable floor's (%.2f ms)",
                figures.save.processor, saveRatio, figures.floor.processor);
    if (years >= 10)
        std::printf("; target <= 1.35 %s", verdict(saveRatio <= 1.35));
    std::printf("\n                      wall %.2f ms = %.2fx the floor's (%.2f ms)\n", figures.save.wall,
                figures.save.wall / figures.floor.wall, figures.floor.wall);
    if (withQSettings) {
        // The same bytes, in a file of its own that the saves above have not touched.
        const QString copy = folder.filePath(QStringLiteral("qsettings.ini"));
        writeFile(copy, bytes);
        const std::vector<Cost> qsettings =
            alternating(repetitions, {[&](int i) {
                                          toucher.touch(copy);
                                          QSettings settings(copy, QSettings::IniFormat);
                                          if (settings.value(day(i) + u'/' + youzi).toString().isEmpty())
                                              qFatal("QSettings: day not found");
                                      },
                                      [&](int i) {
                                          toucher.touch(copy);
                                          QSettings settings(copy, QSettings::IniFormat);
                                          const QDate gridStart =
                                              firstDay.addDays((days / 3 + 31 * i) % std::max(1, days - 42));
                                          for (int cell = 0; cell < 41; ++cell)
                                              settings.value(dayKey(gridStart.addDays(cell)) + u'/' + youzi);
                                      }});
        const auto line = [&](const char *what, double ours, double theirs) {
            std::printf("  %-19s %8.2f ms = %.2fx the read; QSettings %.2f ms, %.1fx faster", what, ours,
                        ours / figures.read, theirs, theirs / ours);
            if (years >= 10)
                std::printf("; target >= 6x %s", verdict(theirs / ours >= 6));
            std::printf("\n");
        };
        line("open a day", figures.open, qsettings[0].wall);
        line("search, 41 days", figures.search, qsettings[1].wall);
    } else {
        std::printf("  open a day          %8.2f ms = %.2fx the read\n", figures.open, figures.open / figures.read);
        std::printf("  search, 41 days     %8.2f ms = %.2fx the read\n", figures.search, figures.search / figures.read);
    }
    return figures;
}

void hostileNames()
{
    constexpr int sections = 40'000;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    QString text;
    for (int i = 0; i < sections; ++i)
        text += QStringLiteral("[予定%1%2]\r\nYouzi=%3\r\n")
                    .arg(QChar(0x4E00 + i % 20'000))
                    .arg(QChar(0x3041 + i / 20'000))
                    .arg(i);
    writeFile(path, text.toUtf8());
    const QByteArray native = QFile::encodeName(path);
    ReadBuffer buffer;
    ReadBuffer floorBuffer;
    const std::vector<Cost> times = alternating(
        11, {[&](int) { readBytes(path, floorBuffer); },
             [&](int i) { ErrandFile(native, buffer).read(QStringLiteral("予定%1あ").arg(QChar(0x4E00 + i)), youzi); },
             [&](int i) {
                 ErrandFile(native, buffer)
                     .write(QStringLiteral("予定%1あ").arg(QChar(0x4E00 + i)), youzi, QStringLiteral("x"));
             }});
    std::printf("Names that differ only in other characters than ASCII (%d sections, %.1f MB):\n"
                "  open a day %.2f ms = %.2fx the read (%.2f ms); save %.2f ms\n",
                sections, double(text.toUtf8().size()) / 1e6, times[1].wall, times[1].wall / times[0].wall,
                times[0].wall, times[2].wall);
}

struct Growth {
    double open = 0;
    double search = 0;
    double save = 0;
};

QByteArray encoded(const char *encoding, const QString &text)
{
    return qstrcmp(encoding, "UTF-8") == 0 ? text.toUtf8() : *Cp932Codec().encode(text);
}

// Open, search and save on a 100-year and a 300-year file in turn, so that both meet the same load;
// the cost of 300 years over the cost of 100.
Growth growthRun(int run, const char *encoding, const QByteArray &hundredYears, const QByteArray &threeHundredYears)
{
    const QTemporaryDir folder;
    struct Sized {
        QString path;
        QByteArray native;
        int days;
        ReadBuffer buffer; // as the program keeps one for its file
    } files[2];
    const QByteArray *contents[2] = {&hundredYears, &threeHundredYears};
    const int years[2] = {100, 300};
    for (int f = 0; f < 2; ++f) {
        files[f].path = folder.filePath(QStringLiteral("%1/hibinowa.INI").arg(years[f]));
        QDir(folder.path()).mkdir(QString::number(years[f]));
        writeFile(files[f].path, *contents[f]);
        files[f].native = QFile::encodeName(files[f].path);
        files[f].days = int(firstDay.daysTo(firstDay.addYears(years[f])));
    }
    const auto day = [&](const Sized &file, int i) {
        return dayKey(firstDay.addDays((file.days / 2 + 97 * i) % file.days));
    };
    const auto open = [&](Sized &file) {
        return [&](int i) {
            if (ErrandFile(file.native, file.buffer).read(day(file, i), youzi).isEmpty())
                qFatal("day not found");
        };
    };
    const auto search = [&](Sized &file) {
        return [&](int i) {
            const QDate gridStart = firstDay.addDays((file.days / 3 + 31 * i) % (file.days - 42));
            QStringList gridDays;
            for (int cell = 0; cell < 41; ++cell)
                gridDays.append(dayKey(gridStart.addDays(cell)));
            ErrandFile(file.native, file.buffer).read(gridDays, youzi);
        };
    };
    const auto save = [&](Sized &file) {
        return [&](int i) { ErrandFile(file.native, file.buffer).write(day(file, i), youzi, errandOf(i) + u'。'); };
    };
    const std::vector<Cost> t = alternating(
        21, {open(files[0]), open(files[1]), search(files[0]), search(files[1]), save(files[0]), save(files[1])});
    const Growth growth{t[1].processor / t[0].processor, t[3].processor / t[2].processor,
                        t[5].processor / t[4].processor};
    // Processor time, then the wall's growth.
    const auto figure = [&](const char *what, size_t hundred, double grown) {
        std::printf("   %s %6.2f -> %6.2f ms: %.2fx (wall %.2fx)", what, t[hundred].processor, t[hundred + 1].processor,
                    grown, t[hundred + 1].wall / t[hundred].wall);
    };
    std::printf("  run %d, %-5s", run + 1, encoding);
    figure("open", 0, growth.open);
    figure("search", 2, growth.search);
    figure("save", 4, growth.save);
    std::printf("\n");
    std::fflush(stdout);
    return growth;
}

} // namespace

int main()
{
    Toucher toucher;
    for (const int years : {1, 10, 100, 300}) {
        for (const char *encoding : {"UTF-8", "CP932"})
            measure(encoding, years, years <= 100, toucher);
    }

    const QString hundredYears = errandFileText(int(firstDay.daysTo(firstDay.addYears(100))));
    const QString threeHundredYears = errandFileText(int(firstDay.daysTo(firstDay.addYears(300))));
    std::printf("Growth: the processor time of 300 years over that of 100 years (the file is 3.0x; target <= 3.5x "
                "in each run), the two sizes alternating:\n");
    std::map<QByteArray, std::vector<Growth>> runs;
    for (int run = 0; run < 3; ++run) {
        for (const char *encoding : {"UTF-8", "CP932"})
            runs[encoding].push_back(
                growthRun(run, encoding, encoded(encoding, hundredYears), encoded(encoding, threeHundredYears)));
    }
    for (const char *encoding : {"UTF-8", "CP932"}) {
        const auto verdictOf = [&](double Growth::*field) {
            const std::vector<Growth> &growths = runs[encoding];
            return verdict(std::all_of(growths.begin(), growths.end(),
                                       [&](const Growth &growth) { return growth.*field <= 3.5; }));
        };
        std::printf("  %-5s in each of three runs: open %s, search %s, save %s\n", encoding, verdictOf(&Growth::open),
                    verdictOf(&Growth::search), verdictOf(&Growth::save));
    }
    hostileNames();
    return 0;
}
