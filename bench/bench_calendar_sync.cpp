// The calendar server sync against Radicale on the loopback, which the benchmark starts and ends:
//   - the first sync of a year of daily errands (365 days) against the same PUTs sent by a plain client
//     with keep-alive (one curl process, one connection), each into a calendar of its own, in turns,
//     three rounds (Radicale's own cost per PUT grows with the collection: both pay it alike).
//     Target: at most 1.2 times.
//   - a sync with nothing to do, against one PROPFIND round trip (Depth: 0 on the calendar), in turns.
//     Target: one request, at most 2 times.
//   - the errands fetched after another client changed 10 days. Target: 10 events fetched, not the
//     calendar.
// Prints; asserts nothing.

#include "../tests/caldav_servers.h"
#include "caldav/caldav_client.h"
#include "calendar_rules/day_key.h"
#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "sync/calendar_event.h"
#include "sync/calendar_sync.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counted from 1 January 2026, indices 0 to 364 end on 31 December, as 2026 is not a leap year.
constexpr int days = 365;

// Counts the requests the sync sends, and the hrefs its calendar-multiget reports ask for.
class CountingManager : public QNetworkAccessManager {
public:
    // Both counters only grow here; the measurements set them to zero before the part they count.
    int requests = 0;
    int fetchedHrefs = 0;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override
    {
        ++requests;
        if (body && operation == CustomOperation) {
            // Peeking leaves the body's position where it was, so the base class still sends all
            // of it. The plain form is counted by its opening tag alone, but ":href>" matches the
            // opening and the closing tag of a prefixed element, hence the half: ten <d:href>
            // elements give 20 matches and count as 10.
            const QByteArray text = body->peek(body->bytesAvailable());
            if (text.contains("calendar-multiget"))
                fetchedHrefs += int(text.count("<href>") + text.count(":href>") / 2);
        }
        return QNetworkAccessManager::createRequest(operation, request, body);
    }
};

// Turns one asynchronous client call into a blocking one by running a local event loop until the
// answer comes. The answer must arrive from within that loop: a quit() before exec() has no
// effect, and the wait would not end. A failed request ends the whole benchmark, so the value is
// set whenever the function returns.
template <typename Value> Value waitFor(const std::function<void(CalDavClient::Done<Value>)> &request)
{
    QEventLoop loop;
    std::optional<Value> value;
    request([&](const CalDavResult<Value> &result) {
        if (!result.ok()) {
            std::fprintf(stderr, "server: %s\n", qPrintable(result.failure().sentence));
            std::exit(1);
        }
        value = result.value();
        loop.quit();
    });
    loop.exec();
    return *value;
}

// Runs one sync to its end, with the event loop turning as the network needs. A failed sync ends
// the benchmark, since its time would mean nothing.
CalendarSyncOutcome syncOnce(CalendarSync &sync)
{
    QEventLoop loop;
    CalendarSyncOutcome outcome;
    const auto connection = QObject::connect(&sync, &CalendarSync::finished, [&](const CalendarSyncOutcome &ended) {
        outcome = ended;
        loop.quit();
    });
    sync.syncNow();
    loop.exec();
    // The lambda refers to this call's locals; left connected, the next sync's end would write to
    // variables that are gone.
    QObject::disconnect(connection);
    if (!outcome.succeeded) {
        std::fprintf(stderr, "sync: %s\n", qPrintable(outcome.failure));
        std::exit(1);
    }
    return outcome;
}

// One section for each day. The line break inside an errand is written as the UTF-8 bytes of
// U+2028, so that the value stays on one line of the file; the replacement touches only the errand
// text, not the line ends around it.
QByteArray errandFileBytes()
{
    QByteArray bytes;
    const QDate first(2026, 1, 1);
    for (int day = 0; day < days; ++day)
        bytes += '[' + dayKey(first.addDays(day)).toLatin1() + "]\r\nYouzi=" +
                 QStringLiteral("買い物と郵便局 %1\r\n二行目のメモ").arg(day).toUtf8().replace("\r\n", "\xE2\x80\xA8") +
                 "\r\n";
    return bytes;
}

// Takes a copy, so sorting leaves the caller's list in order, and turns nanoseconds into
// milliseconds. Of 3 times it picks index 1; of 20 it picks index 10, the upper of the two middle
// ones. The list must not be empty.
double medianMs(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

} // namespace

// Prepares the events for curl once, then times the first sync and the curl uploads in three
// rounds. The last round's calendar, already full and in step with its errand file, then serves
// for the idle syncs and for the changes by another client, so those parts depend on that round's
// first sync.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    CalDavServer server(CalDavServer::Kind::Radicale);
    if (!server.problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.problem()));
        return 1;
    }
    QTemporaryDir folder;
    Clock clock;
    CalDavClient client;
    // The discovered home is where each round makes its two calendars.
    const CalDavDiscovery found = waitFor<CalDavDiscovery>(
        [&](auto done) { client.discover(server.root().toString(), server.user(), server.password(), done); });

    // Each event as the sync writes it, for curl to send.
    QStringList curlArguments{QStringLiteral("--silent"), QStringLiteral("--fail"),
                              QStringLiteral("--user"),   server.user() + u':' + server.password(),
                              QStringLiteral("--header"), QStringLiteral("If-None-Match: *"),
                              QStringLiteral("--header"), QStringLiteral("Expect:"),
                              QStringLiteral("--header"), QStringLiteral("Content-Type: text/calendar; charset=utf-8")};
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    for (int day = 0; day < days; ++day) {
        const QDate date = QDate(2026, 1, 1).addDays(day);
        QFile event(folder.filePath(dayKey(date) + QStringLiteral(".ics")));
        if (!event.open(QIODevice::WriteOnly))
            return 1;
        // The event files are written before any timing, so curl's time covers sending them and
        // not building them.
        event.write(eventOfErrand(date, QStringLiteral("買い物と郵便局 %1\r\n二行目のメモ").arg(day), stamp));
    }

    std::vector<qint64> program, curl;
    // One manager serves all rounds, so connections it keeps open can be reused by later syncs. It
    // is declared outside the loop because each round's engine sends through it.
    CountingManager counting;
    for (int round = 0; round < 3; ++round) {
        const CalDavCalendar forProgram = waitFor<CalDavCalendar>(
            [&](auto done) { client.makeCalendar(found.home, QStringLiteral("program %1").arg(round), done); });
        const CalDavCalendar forCurl = waitFor<CalDavCalendar>(
            [&](auto done) { client.makeCalendar(found.home, QStringLiteral("curl %1").arg(round), done); });
        const QString errandPath = folder.filePath(QStringLiteral("hibinowa-%1.INI").arg(round));
        QFile errandFile(errandPath);
        if (!errandFile.open(QIODevice::WriteOnly))
            return 1;
        errandFile.write(errandFileBytes());
        // Closed before the store is made, so that the buffered bytes are on disk when it reads
        // the file.
        errandFile.close();
        ErrandStore errands(errandPath);
        CalendarSync sync(errands, folder.filePath(QStringLiteral("state")), clock, &counting);
        sync.setAccount({server.root().toString(), server.user(), forProgram.href, forProgram.displayName},
                        server.password());

        // The shared options come first, followed by a file and URL pair for each day. All 365
        // uploads are thus in one curl command, which can keep its connection from one to the
        // next.
        QStringList uploads = curlArguments;
        for (int day = 0; day < days; ++day) {
            const QString name = dayKey(QDate(2026, 1, 1).addDays(day)) + QStringLiteral(".ics");
            uploads << QStringLiteral("--upload-file") << folder.filePath(name)
                    << forCurl.href.resolved(QUrl(name)).toString();
        }
        const auto runProgram = [&] {
            QElapsedTimer timer;
            timer.start();
            syncOnce(sync);
            program.push_back(timer.nsecsElapsed());
        };
        const auto runCurl = [&] {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(QStringLiteral("curl"), uploads);
            // Up to ten minutes, given in milliseconds; the default of 30 seconds could cut a slow
            // upload short. The time measured includes starting the curl process.
            process.waitForFinished(600'000);
            curl.push_back(timer.nsecsElapsed());
            if (process.exitCode() != 0)
                std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        };
        // The program goes first in rounds 0 and 2 and curl in round 1, so that neither one always
        // meets the server in the same state.
        if (round % 2 == 0) {
            runProgram();
            runCurl();
        } else {
            runCurl();
            runProgram();
        }

        // Only the last round goes on from here, with its errand file and its calendar already in
        // step.
        if (round != 2)
            continue;
        // Nothing to do, against one PROPFIND round trip, in turns.
        std::vector<qint64> idle, propfind;
        int idleRequests = 0;
        // The first three turns warm up the connection and the caches and are not kept; the
        // medians come from the other 20.
        for (int turn = 0; turn < 23; ++turn) {
            // Reset in every turn, because the PROPFIND below goes through the same manager and
            // would otherwise be counted with the next sync.
            counting.requests = 0;
            QElapsedTimer timer;
            timer.start();
            syncOnce(sync);
            const qint64 synced = timer.nsecsElapsed();
            // The worst turn counts, warm-up included: a single sync that needed two requests
            // makes the result 2 and misses the target.
            idleRequests = std::max(idleRequests, counting.requests);
            timer.restart();
            QNetworkRequest request(forProgram.href);
            request.setRawHeader("Depth", "0");
            // Sending the credentials up front avoids a 401 answer and a second round trip, which
            // would make the PROPFIND look slower than it is.
            request.setRawHeader("Authorization",
                                 "Basic " + (server.user() + u':' + server.password()).toUtf8().toBase64());
            // Sent through the sync's own manager, so both sides of the comparison can use a
            // connection that is already open.
            QNetworkReply *reply = counting.sendCustomRequest(request, "PROPFIND");
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
            const qint64 roundTrip = timer.nsecsElapsed();
            if (turn >= 3) {
                idle.push_back(synced);
                propfind.push_back(roundTrip);
            }
        }
        const double idleRatio = medianMs(idle) / medianMs(propfind);
        std::printf("a sync with nothing to do: %d request(s), %6.2f ms; one PROPFIND %6.2f ms: %.2fx "
                    "(target: one request, <= 2x) %s\n",
                    idleRequests, medianMs(idle), medianMs(propfind), idleRatio,
                    idleRequests == 1 && idleRatio <= 2.0 ? "met" : "NOT MET");

        // Another client changes 10 days; the sync fetches those and no more.
        const QList<CalDavMember> members =
            waitFor<QList<CalDavMember>>([&](auto done) { client.etags(forProgram.href, done); });
        for (int changed = 0; changed < 10; ++changed) {
            // Takes indices 0, 30, 60 and so on to 270, which spreads the changes over the
            // calendar; the list must hold at least 271 events, and the first sync has put 365
            // there.
            const CalDavMember &member = members[changed * 30];
            // These requests go through the separate client, not the counting manager, so the
            // other client's own fetches are not counted.
            const CalDavFetched fetched =
                waitFor<CalDavFetched>([&](auto done) { client.multiget(forProgram.href, {member.href}, done); });
            const QByteArray edited =
                updatedEvent(fetched.events.front().calendarData, QStringLiteral("電話で書き換えた %1").arg(changed))
                    .value_or(QByteArray());
            // The PUT replaces the event only while its etag is the listed one. Each event is
            // edited once, so the list read before the loop stays good for all ten.
            waitFor<CalDavStored>(
                [&](auto done) { client.put(member.href, edited, CalDavPrecondition::replacing(member.etag), done); });
        }
        // Cleared so that only the next sync's fetches count, not those of the syncs before it.
        counting.fetchedHrefs = 0;
        const CalendarSyncOutcome outcome = syncOnce(sync);
        std::printf("after another client changed 10 days: %d events fetched, %d days written (target: 10) %s\n",
                    counting.fetchedHrefs, outcome.received,
                    counting.fetchedHrefs == 10 && outcome.received == 10 ? "met" : "NOT MET");
    }
    // Each median is the middle one of three rounds, so one disturbed round does not decide the
    // ratio.
    const double firstRatio = medianMs(program) / medianMs(curl);
    std::printf("the first sync of %d days: the program %8.1f ms, curl's PUTs with keep-alive %8.1f ms: %.2fx "
                "(target <= 1.2x) %s\n",
                days, medianMs(program), medianMs(curl), firstRatio, firstRatio <= 1.2 ? "met" : "NOT MET");
    return 0;
}
