// Searching every month of a 100-year errand file (36 525 daily errands of about 100 characters): one
// read of the file, every day's errand listed, the matches kept, as the results window does for each
// change of its text. Against opening one day (one read, one look-up) and against QSettings reading
// every day of a copy of the same file (changed since its last read, so that it reads it again).
// Runs alternate; the figures are medians. Target: the whole search within 100 ms, which a person does
// not see as a pause. Prints; asserts nothing.

#include "errand_file/errand_store.h"
#include "month_view/errand_match.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utime.h>
#include <vector>

namespace {

constexpr int rounds = 11;

QByteArray hundredYears()
{
    QByteArray bytes;
    for (QDate day(1927, 1, 1); day.year() < 2027; day = day.addDays(1)) {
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

double medianMs(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

template <typename Run> qint64 nanoseconds(Run run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed();
}

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QString copy = folder.filePath(QStringLiteral("qsettings.ini"));
    const QByteArray bytes = hundredYears();
    for (const QString &file : {path, copy}) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(bytes);
    }
    const ErrandStore store(path);
    const QString text = QStringLiteral("大掃除");

    std::vector<qint64> searchAll, openDay, qsettings;
    qsizetype found = 0;
    for (int round = 0; round < rounds + 2; ++round) {
        const qint64 all = nanoseconds([&] {
            found = 0;
            for (const DatedErrand &day : store.allErrands())
                found += errandContains(day.errand, text);
        });
        const qint64 one = nanoseconds([&] { volatile auto size = store.errandOf(QStringLiteral("20200616")).size(); (void)size; });
        // A new modification time, so that QSettings reads the file again.
        utimbuf times{round * 10 + 1'000'000'000L, round * 10 + 1'000'000'000L};
        ::utime(QFile::encodeName(copy).constData(), &times);
        const qint64 peer = nanoseconds([&] {
            QSettings settings(copy, QSettings::IniFormat);
            qsizetype matches = 0;
            for (const QString &group : settings.childGroups())
                matches += settings.value(group + QStringLiteral("/Youzi")).toString().contains(text);
            volatile qsizetype sink = matches;
            (void)sink;
        });
        if (round >= 2) {
            searchAll.push_back(all);
            openDay.push_back(one);
            qsettings.push_back(peer);
        }
    }
    const double all = medianMs(searchAll), one = medianMs(openDay), peer = medianMs(qsettings);
    std::printf("100 years (%lld bytes, %lld matches): search every month %.2f ms = %.1fx opening a day (%.2f ms); "
                "QSettings reading every day %.2f ms, %.1fx slower\n",
                qlonglong(bytes.size()), qlonglong(found), all, all / one, one, peer, peer / all);
    std::printf("search every month within 100 ms: %s\n", all <= 100.0 ? "met" : "NOT MET");
    return 0;
}
