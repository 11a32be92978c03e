// A synced folder's conflict copy that differs from the errand file on every day, from the look at the
// folder to the merge window on screen, against reading the two files' errands once (which planning
// cannot do without: every errand of both must be compared).
//
// - 5,000 and 36,525 (a hundred years) differing days, UTF-8.
// - Time to the window: check() until the window is shown and painted; the files are warm in the page
//   cache. Medians of runs alternating with the reads. Judged in processor time (of every thread of the
//   process: the planning runs on one of its own), which a loaded machine changes less; wall time
//   printed beside it.
// - The window's thread: the longest time it went without turning its event loop meanwhile (a timer
//   every 5 ms is watched), since the reading and planning run on a thread of their own.
// - Memory: the growth of the peak resident set from check() to the window (/proc/self/status VmHWM,
//   reset through /proc/self/clear_refs), against the two files' size, in the first run (later runs
//   reuse the heap the first one left).
// Targets: at most 3x the read, the event loop never held up for more than 100 ms, and the memory at
// most 4x the files (they are decoded into UTF-16 and kept, both sides of every day, while the window
// is open). Prints each figure with its target and "met" or "NOT MET"; asserts nothing.

#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "peak_memory.h"
#include "sync/conflict_copy_merging.h"
#include "sync/conflict_copy_window.h"
#include "ui_common/message_box.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int runs = 5;

class PrintedBoxes : public MessageBoxes {
protected:
    MessageBoxAnswer show(MessageBoxKind, const QString &, const QString &text, const QuestionButtons &,
                          const QString &) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return MessageBoxAnswer::Ok;
    }
};

class StillClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 18), QTime(9, 0)); }
};

QByteArray errandFile(int days, const char *text)
{
    QByteArray bytes;
    const QDate first(2000, 1, 1);
    for (int day = 0; day < days; ++day)
        bytes += "[" + first.addDays(day).toString(u"yyyyMMdd").toLatin1() + "]\r\nYouzi=" + text +
                 QByteArray::number(day) + "\r\n";
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// The processor time of the whole process so far, in milliseconds.
double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct WindowRun {
    double milliseconds = 0;
    double processor = 0;
    double longestStall = 0;
    qint64 memory = 0;
    int conflicts = 0;
};

// From check() to the merge window painted, with the event loop turning as in the program.
WindowRun openWindow(const QString &file, QWidget &owner, PrintedBoxes &boxes, const StillClock &clock)
{
    ConflictCopyMerging merging(QFile::encodeName(file), owner, boxes, clock);
    QElapsedTimer stall;
    double longestStall = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, double(stall.nsecsElapsed()) / 1e6);
        stall.restart();
    });
    QElapsedTimer timer;
    WindowRun run;
    run.memory = peakGrowth([&] {
        timer.start();
        const double processorBefore = processorMilliseconds();
        stall.start();
        ticks.start();
        QEventLoop waiting;
        QObject::connect(&merging, &ConflictCopyMerging::settled, &waiting, &QEventLoop::quit);
        merging.check();
        waiting.exec();
        if (!merging.window())
            qFatal("no merge window");
        merging.window()->repaint();
        QCoreApplication::processEvents();
        run.milliseconds = double(timer.nsecsElapsed()) / 1e6;
        run.processor = processorMilliseconds() - processorBefore;
    });
    run.longestStall = std::max(longestStall, double(stall.nsecsElapsed()) / 1e6);
    run.conflicts = int(merging.window()->plan().merge.conflicts.size());
    return run;
}

void measure(int days, bool printed)
{
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QString copy = folder.filePath(QStringLiteral("hibinowa (conflicted copy 2026-12-15 101112).INI"));
    write(file, errandFile(days, "こちらの用事、歯医者と買い物 "));
    write(copy, errandFile(days, "コピーの用事、眼科と郵便局 "));
    const double size = double(QFile(file).size() + QFile(copy).size());

    QWidget owner;
    PrintedBoxes boxes;
    const StillClock clock;
    std::vector<double> reads, readsWall;
    std::vector<WindowRun> windows;
    for (int run = 0; run < runs; ++run) {
        // The window first: the first run's memory is measured before any other run has grown the heap.
        windows.push_back(openWindow(file, owner, boxes, clock));
        QElapsedTimer timer;
        timer.start();
        const double processorBefore = processorMilliseconds();
        const auto here = ErrandStore(file).allErrands();
        const auto theirs = ErrandStore(copy).allErrands();
        reads.push_back(processorMilliseconds() - processorBefore);
        readsWall.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (here.size() != days || theirs.size() != days)
            qFatal("read %lld and %lld days of %d", qlonglong(here.size()), qlonglong(theirs.size()), days);
    }
    std::vector<double> times, wallTimes, stalls, memories;
    for (const WindowRun &window : windows) {
        times.push_back(window.processor);
        wallTimes.push_back(window.milliseconds);
        stalls.push_back(window.longestStall);
        memories.push_back(double(window.memory));
    }
    if (!printed)
        return;
    const double read = median(reads);
    const double time = median(times);
    const double stall = *std::max_element(stalls.begin(), stalls.end());
    // The heap keeps what the runs before freed: only the first run shows the growth.
    const double memory = memories.front();
    std::printf("%d differing days (%.1f MB in the two files%s):\n"
                "  processor time: reading both files' errands %7.1f ms; to the merge window %7.1f ms = %5.2fx the "
                "read, target <= 3x %s\n"
                "  wall time:      reading both files' errands %7.1f ms; to the merge window %7.1f ms\n"
                "  longest the window's event loop waited %6.1f ms, target <= 100 ms %s\n"
                "  peak memory to the window +%.1f MB = %.2fx the files, target <= 4x %s\n",
                days, size / 1e6, windows.front().conflicts == days ? "" : "; the window lists a wrong number of days",
                read, time, time / read, verdict(time <= 3 * read), median(readsWall), median(wallTimes), stall,
                verdict(stall <= 100), memory / 1e6, memory / size, verdict(memory <= 4 * size));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Qt loads its fonts, styles and glyphs for the first window it shows: a window of one day first,
    // so that the figures are those of the days.
    measure(1, false);
    const QList<int> sizes = argc > 1 ? QList<int>{QByteArray(argv[1]).toInt()} : QList<int>{5000, 36525};
    for (const int days : sizes)
        measure(days, true);
    return 0;
}
