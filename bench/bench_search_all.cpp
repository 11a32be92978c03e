// The search of every month (「すべての月から探す」) on a 100-year errand file (36 525 daily errands of
// about 100 characters, the years around today), through the program's results window:
// - a keystroke: the last character of a text typed into the window's field, with the file's errands
//   already kept in memory, up to the list painted; against `grep -F -c` of the same text over the same
//   file. Both in processor time: ours of this process, grep's of its child process (wait4's rusage,
//   its start-up included). Targets: a keystroke ≤ 10× grep, for a rare text (a few days a year) and for
//   one that every day holds, and within 100 ms of wall time, which a person does not see as a pause;
// - the first list for an empty text (「これからの用事」: the days from today on), opened with nothing
//   kept, so that it reads the file: printed, no target.
// Runs alternate; the figures are medians. Prints; asserts nothing.

#include "bench_program.h"
#include "errand_file/errand_file_path.h"
#include "search/errand_search_command.h"
#include "search/errand_search_window.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int rounds = 11;

QByteArray hundredYears(int firstYear)
{
    QByteArray bytes;
    for (QDate day(firstYear, 1, 1); day.year() < firstYear + 100; day = day.addDays(1)) {
        QString errand = QStringLiteral("%1：").arg(day.toString(Qt::ISODate));
        while (errand.size() < 100)
            errand += QStringLiteral("歯医者、買い物、郵便局へ行く、");
        if (day.day() == 13 && day.dayOfWeek() == Qt::Friday)
            errand.replace(12, 4, QStringLiteral("大掃除の日"));
        bytes += '[' + day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "]\r\nYouzi=" + errand.left(100).toUtf8() +
                 "\r\n";
    }
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double milliseconds(const timeval &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// The processor time of `grep -F -c text path`, its output thrown away; a negative time when it could
// not be run.
double grepMs(const QString &text, const QString &path)
{
    const QByteArray pattern = text.toUtf8(), file = QFile::encodeName(path);
    const char *const arguments[] = {"grep", "-F", "-c", pattern.constData(), file.constData(), nullptr};
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "grep", &output, nullptr, const_cast<char *const *>(arguments), environ);
    posix_spawn_file_actions_destroy(&output);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

struct Keystroke {
    QString typed; // all but the last character
    QChar last;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // grep reads the text as characters, as the search does.
    qputenv("LC_ALL", "C.UTF-8");
    QApplication application(argc, argv);

    const QString path = QFile::decodeName(errandFilePath().value_or(QByteArray())); // beside the benchmark
    const QByteArray bytes = hundredYears(QDate::currentDate().year() - 50);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        file.write(bytes);
    }

    BenchProgram program(path);
    program.window.edtSearch->clear();
    program.whole.search().open();
    ErrandSearchWindow &results = *program.whole.search().results();
    QLineEdit &field = *results.searchField();

    const QList<Keystroke> keystrokes{{QStringLiteral("大掃"), u'除'}, {QStringLiteral("郵便"), u'局'}};
    std::vector<std::vector<double>> ours(keystrokes.size()), walls(keystrokes.size()), greps(keystrokes.size());
    std::vector<int> found(keystrokes.size());
    std::vector<double> firstList;
    int upcoming = 0;
    for (int round = 0; round < rounds + 2; ++round) {
        // The first list: the window opened again with an empty text, the errands read anew.
        results.hide();
        QElapsedTimer opening;
        opening.start();
        program.whole.search().open();
        results.repaint();
        const double opened = double(opening.nsecsElapsed()) / 1e6;
        upcoming = results.list()->model()->rowCount();

        for (qsizetype k = 0; k < keystrokes.size(); ++k) {
            field.setText(keystrokes[k].typed);
            QElapsedTimer wall;
            wall.start();
            const double before = processorMs();
            field.insert(keystrokes[k].last);
            results.repaint();
            const double keystroke = processorMs() - before;
            const double waited = double(wall.nsecsElapsed()) / 1e6;
            found[k] = results.list()->model()->rowCount();
            const double grep = grepMs(keystrokes[k].typed + keystrokes[k].last, path);
            if (round >= 2) {
                ours[k].push_back(keystroke);
                walls[k].push_back(waited);
                greps[k].push_back(grep);
            }
        }
        field.clear();
        if (round >= 2)
            firstList.push_back(opened);
    }

    std::printf("errand file: 100 years, %lld bytes\n", qlonglong(bytes.size()));
    for (qsizetype k = 0; k < keystrokes.size(); ++k) {
        const QString text = keystrokes[k].typed + keystrokes[k].last;
        const double keystroke = median(ours[k]), wall = median(walls[k]), grep = median(greps[k]);
        if (grep <= 0) {
            std::printf("grep -F -c could not be run\n");
            return 1;
        }
        std::printf("keystroke 「%s」 (%d days): %.2f ms processor time, grep -F -c %.2f ms: %.1fx; ≤ 10x: %s\n",
                    qPrintable(text), found[k], keystroke, grep, keystroke / grep,
                    keystroke <= 10 * grep ? "met" : "NOT MET");
        std::printf("keystroke 「%s」: %.2f ms wall time; within 100 ms: %s\n", qPrintable(text), wall,
                    wall <= 100 ? "met" : "NOT MET");
    }
    std::printf("first list for an empty text (これからの用事, %d days, the file read): %.1f ms\n", upcoming,
                median(firstList));
    QFile::remove(path);
    return 0;
}
