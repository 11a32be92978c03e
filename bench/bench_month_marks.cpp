// What the errand marks add to showing a month: rendering with marks minus rendering without, which is
// the marks' one pass over the errand file (one parse, then the shown days looked up), against the
// time to open one day in the editor (one parse, one look-up). Errand files of 10 and 100 years of
// daily errands; the two are timed in turns so that a busy machine slows both alike. Target: the
// marks cost at most 1.2 times opening a day. Then a save from the day editor (the save and the saved
// day's mark) against the same save made alone, at 100 years. Target: at most 1.3 times. Last, a month
// rendered and painted with every cell showing its errand's first lines, against the same with the text
// turned off (「用事をマスに表示」; the dots only), a year of daily errands. Target: at most 1.3 times.
// Then the same month rendered and painted from a file that also holds 20 repeating errands (weekly,
// every other week, monthly days and weekdays, yearly, with and without the holiday handling), against
// a file without them, two programs in turns. Target: at most 1.2 times.
// Prints; asserts nothing.

#include "bench_program.h"
#include "errand_file/errand_file.h"
#include "errand_file/errand_file_path.h"
#include "month_view/main_window_menu.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 31;

// Twenty repeats as a household keeps them, in the errand file's own form.
QByteArray repeatSections()
{
    const char *const rules[] = {
        "FREQ=WEEKLY;BYDAY=TU,FR",
        "FREQ=WEEKLY;BYDAY=WE",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TH",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO",
        "FREQ=MONTHLY;BYMONTHDAY=25",
        "FREQ=MONTHLY;BYMONTHDAY=-1",
        "FREQ=MONTHLY;BYMONTHDAY=10",
        "FREQ=MONTHLY;BYMONTHDAY=27",
        "FREQ=MONTHLY;BYDAY=2WE,4WE",
        "FREQ=MONTHLY;BYDAY=-1FR",
        "FREQ=MONTHLY;BYDAY=1MO",
        "FREQ=MONTHLY;BYDAY=3SA",
        "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=14",
        "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24",
        "FREQ=WEEKLY;BYDAY=SA,SU",
        "FREQ=MONTHLY;BYMONTHDAY=1",
        "FREQ=MONTHLY;BYMONTHDAY=15",
        "FREQ=MONTHLY;BYDAY=2TU",
        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
    };
    const char *const holidays[] = {"KEEP", "PREVIOUS", "NEXT", "SKIP"};
    QByteArray bytes;
    int number = 0;
    for (const char *rule : rules) {
        bytes +=
            QStringLiteral("[Repeat-%1]\r\nRRULE=%2\r\nDTSTART=20200101\r\nUNTIL=\r\nHOLIDAYS=%3\r\nEXDATE=20260612\r\n"
                           "Youzi=繰り返しの用事 %4\r\n")
                .arg(number, 8, 16, QLatin1Char('0'))
                .arg(QLatin1String(rule), QLatin1String(holidays[number % 4]))
                .arg(number)
                .toUtf8();
        ++number;
    }
    return bytes;
}

QByteArray errandFileBytes(int years)
{
    QByteArray bytes;
    const QDate first(2027 - years, 1, 1);
    for (QDate date = first; date.year() < 2027; date = date.addDays(1)) {
        QString errand = QStringLiteral("%1：").arg(date.toString(Qt::ISODate));
        while (errand.size() < 100)
            errand += QStringLiteral("歯医者、買い物、郵便局へ行く、");
        bytes += '[' + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                 "]\r\nYouzi=" + errand.left(100).toUtf8() + "\r\n";
    }
    return bytes;
}

qint64 nanoseconds(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed();
}

double medianMs(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString path = QFile::decodeName(errandFilePath().value_or(QByteArray())); // beside the benchmark

    BenchProgram program(path);
    TForm1 &window = program.window;
    TForm2 *editor = program.editor;
    ErrandStore &errands = program.errands;
    window.edtyear->setText(QStringLiteral("2020"));
    window.edtmon->setText(QStringLiteral("6"));

    for (int years : {10, 100}) {
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            file.write(errandFileBytes(years));
        }
        window.Button5->click();
        std::vector<qint64> marks, openDay;
        for (int round = 0; round < rounds + 2; ++round) {
            const qint64 marked = nanoseconds([&] { window.showErrandMarks(); });
            const qint64 opened = nanoseconds([&] {
                volatile qsizetype size = errands.errandOf(QStringLiteral("20200616")).size();
                (void)size;
            });
            if (round >= 2) { // two warm-up rounds
                marks.push_back(marked);
                openDay.push_back(opened);
            }
        }
        const double ratio = medianMs(marks) / medianMs(openDay);
        std::printf(
            "%3d years (%lld bytes): marks of a month %7.2f ms, open one day %7.2f ms: %.2fx (target <= 1.2x) %s\n",
            years, qlonglong(QFile(path).size()), medianMs(marks), medianMs(openDay), ratio,
            ratio <= 1.2 ? "met" : "NOT MET");
    }

    // A save from the editor (the save, then the saved day's mark) against the save alone, at 100 years,
    // alternating, each writing a text of its own so that every save changes the file.
    window.PanelTitleClick(window.DayPanels[16]);
    std::vector<qint64> fromEditor, saveAlone;
    for (int round = 0; round < rounds + 2; ++round) {
        editor->setMemoText(QStringLiteral("エディターから %1").arg(round));
        const qint64 edited = nanoseconds([&] { editor->Button2Click(); });
        const qint64 alone =
            nanoseconds([&] { errands.save(QStringLiteral("20200617"), QStringLiteral("保存だけ %1").arg(round)); });
        if (round >= 2) {
            fromEditor.push_back(edited);
            saveAlone.push_back(alone);
        }
    }
    const double saveRatio = medianMs(fromEditor) / medianMs(saveAlone);
    std::printf("100 years: a save from the editor %7.2f ms, the save alone %7.2f ms: %.2fx (target <= 1.3x) %s\n",
                medianMs(fromEditor), medianMs(saveAlone), saveRatio, saveRatio <= 1.3 ? "met" : "NOT MET");

    // A month rendered and painted with the errands' lines in the cells, then with the dots only, in turns.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        file.write(errandFileBytes(1));
    }
    QAction *textInCells = nullptr;
    for (QAction *action : window.menu().actions())
        if (action->text() == QStringLiteral("用事をマスに表示"))
            textInCells = action;
    if (!textInCells)
        return 1;
    window.edtyear->setText(QStringLiteral("2026"));
    window.show();
    std::vector<qint64> withText, withoutText;
    for (int round = 0; round < rounds + 2; ++round) {
        for (const bool shown : {true, false}) {
            if (textInCells->isChecked() != shown)
                textInCells->trigger();
            window.edtmon->setText(QString::number(round % 12 + 1));
            const qint64 rendered = nanoseconds([&] {
                window.Button5->click();
                volatile bool painted = !window.grab().isNull();
                (void)painted;
            });
            if (round >= 2)
                (shown ? withText : withoutText).push_back(rendered);
        }
    }
    textInCells->trigger(); // back as the user had it
    const double textRatio = medianMs(withText) / medianMs(withoutText);
    std::printf("a month rendered and painted: with the errands in the cells %7.2f ms, with the dots only %7.2f ms: "
                "%.2fx (target <= 1.3x) %s\n",
                medianMs(withText), medianMs(withoutText), textRatio, textRatio <= 1.3 ? "met" : "NOT MET");

    // The same month from a file with 20 repeats and from one without, in turns.
    {
        QTemporaryDir folder;
        const QString withRepeatsPath = folder.filePath(QStringLiteral("hibinowa.INI"));
        QFile file(withRepeatsPath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(errandFileBytes(1) + repeatSections());
        file.close();
        BenchProgram withRepeats(withRepeatsPath);
        withRepeats.window.edtyear->setText(QStringLiteral("2026"));
        withRepeats.window.show();
        std::vector<qint64> repeated, plain;
        for (int round = 0; round < rounds + 2; ++round) {
            for (TForm1 *shown : {&withRepeats.window, &window}) {
                shown->edtmon->setText(QString::number(round % 12 + 1));
                const qint64 rendered = nanoseconds([&] {
                    shown->Button5->click();
                    volatile bool painted = !shown->grab().isNull();
                    (void)painted;
                });
                if (round >= 2)
                    (shown == &window ? plain : repeated).push_back(rendered);
            }
        }
        const double repeatRatio = medianMs(repeated) / medianMs(plain);
        std::printf(
            "a month rendered and painted: with 20 repeats %7.2f ms, without %7.2f ms: %.2fx (target <= 1.2x) %s\n",
            medianMs(repeated), medianMs(plain), repeatRatio, repeatRatio <= 1.2 ? "met" : "NOT MET");
    }
    QFile::remove(path);
    return 0;
}
