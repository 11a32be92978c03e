// One whole search ("用事の日付を探す") of a month over an errand file of 100 years of daily errands
// (36 525 sections), against the time to read the file's bytes into memory (printed; the targets of
// the errand file are in bench_errand_file). A search opens the file once and reads its 41 sections
// from one parse: one pass over the file per search, however many days are read. Prints; asserts
// nothing.

#include "bench_program.h"
#include "errand_file/errand_file_path.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int days = 36'525;
constexpr int repetitions = 21;

QByteArray errandFileBytes()
{
    QByteArray bytes;
    const QDate first(1926, 1, 1);
    for (int day = 0; day < days; ++day) {
        const QDate date = first.addDays(day);
        QString errand = QStringLiteral("%1日目：").arg(day);
        while (errand.size() < 100)
            errand += QStringLiteral("歯医者、買い物、郵便局へ行く、");
        bytes += '[' + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                 "]\r\nYouzi=" + errand.left(100).toUtf8() + "\r\n";
    }
    return bytes;
}

template <typename Run> double medianMilliseconds(Run run)
{
    std::vector<qint64> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QString path = QFile::decodeName(errandFilePath().value_or(QByteArray())); // beside the benchmark
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        file.write(errandFileBytes());
    }

    const double readBytes = medianMilliseconds([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        volatile qsizetype size = file.readAll().size();
        (void)size;
    });

    BenchProgram program(path);
    TForm1 &window = program.window;
    window.edtyear->setText(QStringLiteral("2020"));
    window.edtmon->setText(QStringLiteral("6"));
    window.Button5->click();
    window.edtSearch->setText(QStringLiteral("郵便局"));
    const double search = medianMilliseconds([&] { window.Button3->click(); });

    std::printf("errand file: %d sections, %lld bytes\n", days, qlonglong(QFile(path).size()));
    std::printf("read the bytes      %8.2f ms\n", readBytes);
    std::printf("one whole search    %8.2f ms  (%.2fx reading the bytes)\n", search, search / readBytes);
    QFile::remove(path);
    return 0;
}
