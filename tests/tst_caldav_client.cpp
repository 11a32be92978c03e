// The CalDAV client against real servers started on the loopback (Radicale with a password, Xandikos
// without), and against a stub that answers the way broken or hostile servers do. Every request's
// answer is awaited in the event loop; the timeouts only bound a test that would otherwise hang.

#include "caldav/caldav_client.h"
#include "caldav_servers.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <optional>

using Kind = CalDavFailure::Kind;
// Both kinds travel through QTest's data tables as QVariant values, which needs them known to the
// meta-type system before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(CalDavServer::Kind)
Q_DECLARE_METATYPE(CalDavFailure::Kind)

namespace {

// An upper bound, not a delay: await() returns as soon as the answer is there.
constexpr int networkPatienceMs = 60'000;

// Starts `request(done)` and waits for its result. A result given within the call itself fails the
// test: the client promises to answer from the event loop only.
template <typename Value, typename Request> CalDavResult<Value> await(Request request)
{
    std::optional<CalDavResult<Value>> result;
    request([&result](const CalDavResult<Value> &given) { result = given; });
    // QVERIFY cannot be used here, because it returns without a value from the function around it.
    // The call underneath records the failure and lets the function go on.
    QTest::qVerify(!result.has_value(), "!result.has_value()", "answered within the call", __FILE__, __LINE__);
    // Runs the event loop until the callback has filled the result. Running out of time becomes an
    // ordinary failure, so the caller's own check reports it.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, networkPatienceMs))
        return CalDavFailure{Kind::Timeout, QStringLiteral("the test waited in vain")};
    return *result;
}

QString describe(const CalDavFailure &failure)
{
    // The kind appears as its number in the enum, next to the sentence the client gives.
    return QStringLiteral("kind %1, HTTP %2: %3").arg(int(failure.kind)).arg(failure.httpStatus).arg(failure.sentence);
}

// What went wrong, for a check's message; empty when nothing did (QVERIFY2 reads its message either way).
template <typename Value> QString why(const CalDavResult<Value> &result)
{
    return result.ok() ? QString() : describe(result.failure());
}

QByteArray icalendarEvent(const QString &uid, const QString &summary)
{
    // An all-day event on 1 March 2025. The uid and the summary are put in as they are, with no
    // iCalendar escaping, so callers pass text without commas, semicolons, backslashes or line
    // breaks. Both are filled in by one arg() call, so a "%2" inside the uid would stay untouched.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//hibinowa//tests//JA\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20250101T000000Z\r\n"
                          "DTSTART;VALUE=DATE:20250301\r\nSUMMARY:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, summary)
        .toUtf8();
}

QUrl member(const QUrl &calendar, const QString &name)
{
    // Relative resolution replaces whatever follows the last slash, so the calendar's address has
    // to end in one: "/c/" with "a.ics" gives "/c/a.ics", but "/c" would give "/a.ics".
    return calendar.resolved(QUrl(name));
}

QStringList paths(const QList<QUrl> &urls)
{
    QStringList paths;
    // path() gives the decoded form, so two spellings of one name, percent-encoded or not, compare
    // equal.
    for (const QUrl &url : urls)
        paths << url.path();
    // Sorted because a server may list its items in any order.
    paths.sort();
    return paths;
}

QStringList paths(const QList<CalDavMember> &members)
{
    // Drops the etags and leaves the decoding and sorting to the overload above.
    QList<QUrl> urls;
    for (const CalDavMember &member : members)
        urls << member.href;
    return paths(urls);
}

// Counts the requests that reach the network, so that a test can tell a refusal from a failed attempt.
class CountingNetworkAccessManager : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    // Every operation of the access manager, custom verbs included, passes through this virtual
    // function, so overriding it alone is enough to count them.
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
};

// A server on the loopback that answers every request with the same bytes, and then, when `endless`,
// with more body for as long as the client reads (up to a bound, so that a client that never stops
// fails the test rather than hanging it).
class StubServer {
public:
    StubServer(QByteArray answer, bool endless) : answer_(std::move(answer)), endless_(endless)
    {
        // Port 0 lets the system choose a free one, so tests running side by side do not collide.
        // The address is therefore known only once the stub exists, which is why setAnswer() can
        // supply an answer that contains it.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString &path) const
    {
        // The path starts with a slash, or is empty for the bare origin. It is filled in last, so
        // percent signs in it are not taken for placeholders.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Bytes handed to the sockets so far, headers included and over all connections; the client
    // may have read fewer.
    qint64 sent() const { return sent_; }
    // The stub's own scheme, host and port.
    QByteArray origin() const { return url(QString()).toEncoded(); }
    void setAnswer(QByteArray answer) { answer_ = std::move(answer); }

private:
    void serve(QTcpSocket *socket)
    {
        // Each connection cleans up after itself, and its handlers end with it because the socket
        // is their context object.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Answers once the request's head is in; the body, if any, is not of interest.
        struct Request {
            // The head may arrive in several pieces, so it is collected until the blank line that
            // ends it is there.
            QByteArray head;
            bool answered = false;
        };
        // Shared with the handler below, which outlives this function and keeps the state for as
        // long as the connection exists.
        const auto request = std::make_shared<Request>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->head += socket->readAll();
            // A request body arriving later raises readyRead again, and without the flag it would
            // be answered a second time.
            if (request->answered || !request->head.contains("\r\n\r\n"))
                return;
            request->answered = true;
            write(socket, answer_);
            // From here the body feeds itself: every piece that leaves raises bytesWritten, which
            // queues the next one.
            if (endless_)
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                    // Adds 256 KiB when less than 1 MiB is waiting, so the pace follows the
                    // client's reading and memory stays bounded. It stops for good once 512 MiB
                    // (536,870,912 bytes) have been handed over.
                    if (socket->bytesToWrite() < 1 << 20 && sent_ < qint64(512) << 20)
                        write(socket, QByteArray(256 * 1024, 'x'));
                });
        });
    }

    // Everything sent goes through here, which keeps sent() true for the first answer and the
    // endless body alike.
    void write(QTcpSocket *socket, const QByteArray &bytes) { sent_ += socket->write(bytes); }

    QTcpServer server_;
    QByteArray answer_;
    bool endless_;
    qint64 sent_ = 0;
};

QByteArray httpAnswer(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    // Every line in headers has to bring its own "\r\n", and an empty value is fine. The length is
    // computed from the body, so a broken body still arrives as a complete HTTP message, and the
    // client has to notice the fault in the content.
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// Starts the two real servers once and shares them among the cases. A case that stores something
// makes a calendar of its own through newCalendar(), so the cases do not see each other's items
// and can run in any order or alone. The second group of slots needs neither shared server: it
// uses addresses that are refused, the stub, or a TLS server started for the one case.
class TestCalDavClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void discoveryFromTheRootFindsANewCalendar_data();
    void discoveryFromTheRootFindsANewCalendar();
    void discoveryOfACalendarsOwnAddress_data();
    void discoveryOfACalendarsOwnAddress();
    void newItemPutTwice_data();
    void newItemPutTwice();
    void updateWithAStaleEtag_data();
    void updateWithAStaleEtag();
    void etagsListWhatWasPut_data();
    void etagsListWhatWasPut();
    void syncCollectionTellsExactlyTheChanges_data();
    void syncCollectionTellsExactlyTheChanges();
    void unknownSyncTokenIsToldApart();
    void multigetOfTwo_data();
    void multigetOfTwo();
    void deletion_data();
    void deletion();
    void wrongPassword();

    void refusedBeforeAnyRequest_data();
    void refusedBeforeAnyRequest();
    void hostileAnswers_data();
    void hostileAnswers();
    void hrefsResolved_data();
    void hrefsResolved();
    void certificateProblemRefused();

private:
    void addServerRows();
    // Valid only between initTestCase() and cleanupTestCase(), while the servers exist.
    CalDavServer &server(CalDavServer::Kind kind);
    // A client logged in to `server`, and a new calendar of its own there.
    QUrl newCalendar(CalDavServer &server, CalDavClient &client, const QString &displayName);

    std::unique_ptr<CalDavServer> radicale_;
    std::unique_ptr<CalDavServer> xandikos_;
};

// Qt Test runs no case when this function fails, so a server that did not start is reported once,
// with its own explanation, instead of as a row of connection errors.
void TestCalDavClient::initTestCase()
{
    radicale_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Radicale);
    // The constructor reports through problem(), where an empty text means that the server is up.
    QVERIFY2(radicale_->problem().isEmpty(), qPrintable(radicale_->problem()));
    xandikos_ = std::make_unique<CalDavServer>(CalDavServer::Kind::Xandikos);
    QVERIFY2(xandikos_->problem().isEmpty(), qPrintable(xandikos_->problem()));
}

void TestCalDavClient::cleanupTestCase()
{
    radicale_.reset();
    xandikos_.reset();
}

void TestCalDavClient::addServerRows()
{
    // Shared by the _data slots of the cases that must hold on both servers; each such case then
    // runs twice, once for each row.
    QTest::addColumn<CalDavServer::Kind>("kind");
    QTest::newRow("Radicale") << CalDavServer::Kind::Radicale;
    QTest::newRow("Xandikos") << CalDavServer::Kind::Xandikos;
}

CalDavServer &TestCalDavClient::server(CalDavServer::Kind kind)
{
    return kind == CalDavServer::Kind::Radicale ? *radicale_ : *xandikos_;
}

// Discovers the home and then creates a calendar in it. Discovery comes first for two reasons: it
// yields the home address, and it is the one call that is given the user and password, which the
// later calls of the same client rely on. On failure it warns and returns an empty URL, which
// callers must check, since QVERIFY cannot be used in a function that returns a value.
QUrl TestCalDavClient::newCalendar(CalDavServer &server, CalDavClient &client, const QString &displayName)
{
    const CalDavResult<CalDavDiscovery> found = await<CalDavDiscovery>(
        [&](auto done) { client.discover(server.root().toString(), server.user(), server.password(), done); });
    // Discovery can succeed without a home, as it does for a calendar's own address, so both are
    // checked.
    if (!found.ok() || found.value().home.isEmpty()) {
        qWarning("discovery: %s", qPrintable(found.ok() ? u"no home"_qs : describe(found.failure())));
        return QUrl();
    }
    const CalDavResult<CalDavCalendar> made =
        await<CalDavCalendar>([&](auto done) { client.makeCalendar(found.value().home, displayName, done); });
    if (!made.ok()) {
        qWarning("MKCALENDAR: %s", qPrintable(describe(made.failure())));
        return QUrl();
    }
    return made.value().href;
}

void TestCalDavClient::discoveryFromTheRootFindsANewCalendar_data()
{
    addServerRows();
}

void TestCalDavClient::discoveryFromTheRootFindsANewCalendar()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    // Characters XML must escape, and Japanese, in the name.
    const QString name = u"仕事 <会議> & 予定"_qs;
    // This first discovery and the creation are only the preparation; the discovery under test is
    // the one after it.
    const QUrl calendar = newCalendar(server(kind), client, name);
    QVERIFY(!calendar.isEmpty());

    const CalDavResult<CalDavDiscovery> found = await<CalDavDiscovery>([&](auto done) {
        client.discover(server(kind).root().toString(), server(kind).user(), server(kind).password(), done);
    });
    QVERIFY2(found.ok(), qPrintable(why(found)));
    QVERIFY(found.value().home.isValid());
    // Searched by name and not by position or count, because the other cases leave calendars in
    // the same home.
    const auto named = std::find_if(found.value().calendars.begin(), found.value().calendars.end(),
                                    [&](const CalDavCalendar &one) { return one.displayName == name; });
    QVERIFY(named != found.value().calendars.end());
    // The address given at creation and the one found later must be the same, as the items'
    // addresses are built from it.
    QCOMPARE(named->href, calendar);
    QVERIFY(named->offersSyncCollection);
    QVERIFY(!named->ctag.isEmpty());
}

void TestCalDavClient::discoveryOfACalendarsOwnAddress_data()
{
    addServerRows();
}

void TestCalDavClient::discoveryOfACalendarsOwnAddress()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"家族"_qs);
    QVERIFY(!calendar.isEmpty());

    // A client without a history, so nothing learned while creating the calendar can help it.
    CalDavClient fresh;
    const CalDavResult<CalDavDiscovery> found = await<CalDavDiscovery>(
        [&](auto done) { fresh.discover(calendar.toString(), server(kind).user(), server(kind).password(), done); });
    QVERIFY2(found.ok(), qPrintable(why(found)));
    // Given a calendar instead of a root, discovery reports no home and just that one calendar.
    QVERIFY(found.value().home.isEmpty());
    QCOMPARE(found.value().calendars.size(), 1);
    QCOMPARE(found.value().calendars[0].href, calendar);
    QCOMPARE(found.value().calendars[0].displayName, u"家族"_qs);
}

void TestCalDavClient::newItemPutTwice_data()
{
    addServerRows();
}

void TestCalDavClient::newItemPutTwice()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"put twice"_qs);
    QVERIFY(!calendar.isEmpty());
    // Both writes go to the same address with the same UID and differ in the summary, so only the
    // precondition can stop the second.
    const QUrl href = member(calendar, u"twice.ics"_qs);

    const CalDavResult<CalDavStored> first = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"twice"_qs, u"一度目"_qs), CalDavPrecondition::newItem(), done);
    });
    QVERIFY2(first.ok(), qPrintable(why(first)));
    QVERIFY(first.value().etag.has_value());

    const CalDavResult<CalDavStored> second = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"twice"_qs, u"二度目"_qs), CalDavPrecondition::newItem(), done);
    });
    // The second write must not replace the first: newItem() demands that nothing is stored at the
    // address yet.
    QVERIFY(!second.ok());
    QCOMPARE(second.failure().kind, Kind::PreconditionFailed);
    QCOMPARE(second.failure().httpStatus, 412);
}

void TestCalDavClient::updateWithAStaleEtag_data()
{
    addServerRows();
}

void TestCalDavClient::updateWithAStaleEtag()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"stale"_qs);
    QVERIFY(!calendar.isEmpty());
    const QUrl href = member(calendar, u"stale.ics"_qs);

    const CalDavResult<CalDavStored> created = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"stale"_qs, u"初め"_qs), CalDavPrecondition::newItem(), done);
    });
    QVERIFY2(created.ok() && created.value().etag, "created");
    // Kept for two uses: it is right for the next write and out of date for the one after.
    const QByteArray firstEtag = *created.value().etag;

    const CalDavResult<CalDavStored> updated = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"stale"_qs, u"二番目"_qs), CalDavPrecondition::replacing(firstEtag), done);
    });
    QVERIFY2(updated.ok(), qPrintable(why(updated)));
    QVERIFY(updated.value().etag.has_value());
    // If the etag stayed the same after a change of content, the refusal checked below could not
    // happen.
    QVERIFY(*updated.value().etag != firstEtag);

    const CalDavResult<CalDavStored> stale = await<CalDavStored>([&](auto done) {
        // Presents the etag of the first state again, as a client would that had missed the second
        // write.
        client.put(href, icalendarEvent(u"stale"_qs, u"三番目"_qs), CalDavPrecondition::replacing(firstEtag), done);
    });
    QVERIFY(!stale.ok());
    QCOMPARE(stale.failure().kind, Kind::PreconditionFailed);
}

void TestCalDavClient::etagsListWhatWasPut_data()
{
    addServerRows();
}

void TestCalDavClient::etagsListWhatWasPut()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"etags"_qs);
    QVERIFY(!calendar.isEmpty());

    // What the server should list, with the etags it gave when the items were stored.
    QList<CalDavMember> put;
    // A name with a space and Japanese: its href comes back percent-encoded.
    for (const QString &name : {u"a.ics"_qs, u"b c.ics"_qs, u"日本.ics"_qs}) {
        const QUrl href = member(calendar, name);
        const CalDavResult<CalDavStored> stored = await<CalDavStored>(
            [&](auto done) { client.put(href, icalendarEvent(name, name), CalDavPrecondition::newItem(), done); });
        QVERIFY2(stored.ok() && stored.value().etag, qPrintable(name));
        put << CalDavMember{href, *stored.value().etag};
    }

    const CalDavResult<QList<CalDavMember>> listed =
        await<QList<CalDavMember>>([&](auto done) { client.etags(calendar, done); });
    QVERIFY2(listed.ok(), qPrintable(why(listed)));
    // Compares the whole set, so a missing item fails, and so does an extra one such as the
    // calendar itself.
    QCOMPARE(paths(listed.value()), paths(put));
    for (const CalDavMember &one : put) {
        const auto found = std::find_if(listed.value().begin(), listed.value().end(),
                                        [&](const CalDavMember &other) { return other.href == one.href; });
        // Full URL equality this time, stricter than the decoded paths above: the client must give
        // back an address equal to the one used for storing.
        QVERIFY2(found != listed.value().end(), qPrintable(one.href.toString()));
        QCOMPARE(found->etag, one.etag);
    }
}

void TestCalDavClient::syncCollectionTellsExactlyTheChanges_data()
{
    addServerRows();
}

void TestCalDavClient::syncCollectionTellsExactlyTheChanges()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"sync"_qs);
    QVERIFY(!calendar.isEmpty());
    QHash<QString, QByteArray> etags;
    // One item for each fate: left alone, changed and deleted.
    for (const QString &name : {u"kept"_qs, u"changed"_qs, u"deleted"_qs}) {
        const CalDavResult<CalDavStored> stored = await<CalDavStored>([&](auto done) {
            client.put(member(calendar, name + u".ics"_qs), icalendarEvent(name, name), CalDavPrecondition::newItem(),
                       done);
        });
        QVERIFY2(stored.ok() && stored.value().etag, qPrintable(name));
        etags[name] = *stored.value().etag;
    }

    // An empty token asks for everything there is, so all three items come back along with the
    // first real token.
    const CalDavResult<CalDavChanges> initial =
        await<CalDavChanges>([&](auto done) { client.syncCollection(calendar, QString(), done); });
    QVERIFY2(initial.ok(), qPrintable(why(initial)));
    QCOMPARE(initial.value().changed.size(), 3);
    QVERIFY(!initial.value().token.isEmpty());

    const CalDavResult<CalDavStored> changed = await<CalDavStored>([&](auto done) {
        // The etag from the creation is still the current one, so the precondition holds. The
        // table is not updated afterwards; the new etag is read from the result.
        client.put(member(calendar, u"changed.ics"_qs), icalendarEvent(u"changed"_qs, u"変更後"_qs),
                   CalDavPrecondition::replacing(etags[u"changed"_qs]), done);
    });
    QVERIFY2(changed.ok() && changed.value().etag, "changed");
    const CalDavResult<CalDavDone> deleted = await<CalDavDone>(
        [&](auto done) { client.remove(member(calendar, u"deleted.ics"_qs), etags[u"deleted"_qs], done); });
    QVERIFY2(deleted.ok(), "deleted");

    // Asks for what happened after the first token. "kept" must appear in neither list, since one
    // that named it would make the client fetch it for nothing.
    const CalDavResult<CalDavChanges> since =
        await<CalDavChanges>([&](auto done) { client.syncCollection(calendar, initial.value().token, done); });
    QVERIFY2(since.ok(), qPrintable(why(since)));
    QCOMPARE(since.value().changed.size(), 1);
    QCOMPARE(since.value().changed[0].href, member(calendar, u"changed.ics"_qs));
    // The etag in the report has to be that of the second write, not the one from the creation.
    QCOMPARE(since.value().changed[0].etag, *changed.value().etag);
    QCOMPARE(since.value().removed, QList<QUrl>{member(calendar, u"deleted.ics"_qs)});
    // The token has to move on, as the next synchronisation starts from it.
    QVERIFY(since.value().token != initial.value().token);
}

// Xandikos answers an unknown token with a 500 rather than the valid-sync-token precondition.
void TestCalDavClient::unknownSyncTokenIsToldApart()
{
    CalDavClient client;
    const QUrl calendar = newCalendar(*radicale_, client, u"token"_qs);
    QVERIFY(!calendar.isEmpty());
    // A token that this new calendar never gave out.
    const CalDavResult<CalDavChanges> changes = await<CalDavChanges>(
        [&](auto done) { client.syncCollection(calendar, u"http://radicale.org/ns/sync/0000000000000000"_qs, done); });
    QVERIFY(!changes.ok());
    // With a kind of its own, this failure can be told from other errors and answered by starting
    // again with an empty token.
    QCOMPARE(changes.failure().kind, Kind::InvalidSyncToken);
}

void TestCalDavClient::multigetOfTwo_data()
{
    addServerRows();
}

void TestCalDavClient::multigetOfTwo()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"multiget"_qs);
    QVERIFY(!calendar.isEmpty());
    // Keyed by the full address, so the lookup below succeeds only if the returned hrefs equal
    // those used for storing.
    QHash<QUrl, QByteArray> etags;
    for (const QString &name : {u"one"_qs, u"two"_qs, u"three"_qs}) {
        const QUrl href = member(calendar, name + u".ics"_qs);
        const CalDavResult<CalDavStored> stored = await<CalDavStored>([&](auto done) {
            client.put(href, icalendarEvent(name, u"件名 "_qs + name), CalDavPrecondition::newItem(), done);
        });
        QVERIFY2(stored.ok() && stored.value().etag, qPrintable(name));
        etags[href] = *stored.value().etag;
    }

    // Two of the three, so an answer with the whole calendar would be noticed.
    const QList<QUrl> asked{member(calendar, u"one.ics"_qs), member(calendar, u"three.ics"_qs)};
    const CalDavResult<CalDavFetched> fetched =
        await<CalDavFetched>([&](auto done) { client.multiget(calendar, asked, done); });
    QVERIFY2(fetched.ok(), qPrintable(why(fetched)));
    QCOMPARE(fetched.value().events.size(), 2);
    // Addresses the server does not know would be listed here, apart from the events.
    QVERIFY(fetched.value().missing.isEmpty());
    for (const CalDavEvent &one : fetched.value().events) {
        QVERIFY2(asked.contains(one.href), qPrintable(one.href.toString()));
        QCOMPARE(one.etag, etags[one.href]);
        // Cuts off ".ics": "three.ics" gives "three", which is the UID the item was stored with.
        const QString uid = one.href.fileName().chopped(4);
        // Looks for the UID and the summary instead of comparing the whole text, so a server that
        // reorders or reformats the event still passes.
        QVERIFY2(one.calendarData.contains(("UID:" + uid).toUtf8()), one.calendarData.constData());
        QVERIFY(QString::fromUtf8(one.calendarData).contains(u"件名 "_qs + uid));
    }
}

void TestCalDavClient::deletion_data()
{
    addServerRows();
}

void TestCalDavClient::deletion()
{
    QFETCH(CalDavServer::Kind, kind);
    CalDavClient client;
    const QUrl calendar = newCalendar(server(kind), client, u"deletion"_qs);
    QVERIFY(!calendar.isEmpty());
    const QUrl href = member(calendar, u"gone.ics"_qs);
    // Two writes are needed to have both an outdated and a current etag for one item.
    const CalDavResult<CalDavStored> first = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"gone"_qs, u"初め"_qs), CalDavPrecondition::newItem(), done);
    });
    QVERIFY2(first.ok() && first.value().etag, "first");
    const CalDavResult<CalDavStored> second = await<CalDavStored>([&](auto done) {
        client.put(href, icalendarEvent(u"gone"_qs, u"後"_qs), CalDavPrecondition::replacing(*first.value().etag),
                   done);
    });
    QVERIFY2(second.ok() && second.value().etag, "second");

    // Deleting with the outdated etag has to fail and leave the item there; that it did is shown
    // by the next deletion, which succeeds.
    const CalDavResult<CalDavDone> stale =
        await<CalDavDone>([&](auto done) { client.remove(href, *first.value().etag, done); });
    QVERIFY(!stale.ok());
    QCOMPARE(stale.failure().kind, Kind::PreconditionFailed);

    const CalDavResult<CalDavDone> removed =
        await<CalDavDone>([&](auto done) { client.remove(href, *second.value().etag, done); });
    QVERIFY2(removed.ok(), qPrintable(why(removed)));
    const CalDavResult<QList<CalDavMember>> left =
        await<QList<CalDavMember>>([&](auto done) { client.etags(calendar, done); });
    QVERIFY2(left.ok(), qPrintable(why(left)));
    // An empty calendar is a successful answer with an empty list, not a failure.
    QVERIFY(left.value().isEmpty());

    const CalDavResult<CalDavDone> again =
        await<CalDavDone>([&](auto done) { client.remove(href, *second.value().etag, done); });
    QVERIFY(!again.ok());
    // Either answer is right for an item already gone: one says that nothing is there, the other
    // that the etag matches nothing.
    QVERIFY2(again.failure().kind == Kind::NotFound || again.failure().kind == Kind::PreconditionFailed,
             qPrintable(describe(again.failure())));
}

void TestCalDavClient::wrongPassword()
{
    CalDavClient client;
    // Uses Radicale because it is the one that asks for a password. Address and user are right, so
    // only the password can be the reason.
    const CalDavResult<CalDavDiscovery> found = await<CalDavDiscovery>(
        [&](auto done) { client.discover(radicale_->root().toString(), radicale_->user(), u"wrong"_qs, done); });
    QVERIFY(!found.ok());
    QCOMPARE(found.failure().kind, Kind::WrongCredentials);
    // Compared word for word, so a change of the client's wording has to be made here too.
    QCOMPARE(found.failure().sentence, u"ユーザー名かパスワードが違います"_qs);
}

void TestCalDavClient::refusedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<CalDavFailure::Kind>("refusal");
    // Requests that one operation may send: 0 where the address itself is refused.
    QTest::addColumn<int>("requests");
    QTest::newRow("http to a name") << u"http://calendar.example.com/dav/"_qs << Kind::InsecureAddress << 0;
    QTest::newRow("http to a LAN address") << u"http://192.168.1.10/"_qs << Kind::InsecureAddress << 0;
    QTest::newRow("http to an IPv6 address") << u"http://[2001:db8::1]:8080/"_qs << Kind::InsecureAddress << 0;
    // The host merely begins with "localhost", so a comparison of the beginning would wrongly let
    // it through.
    QTest::newRow("http to a name ending in localhost")
        << u"http://localhost.example.com/"_qs << Kind::InsecureAddress << 0;
    // On the loopback and still refused, because of the scheme; the kind is InvalidAddress, not
    // InsecureAddress.
    QTest::newRow("ftp") << u"ftp://127.0.0.1/"_qs << Kind::InvalidAddress << 0;
    QTest::newRow("not an address") << u"http://"_qs << Kind::InvalidAddress << 0;
    // The loopback is let through: the request is made, and finds nobody listening.
    QTest::newRow("http to the loopback") << u"http://127.0.0.1:9/"_qs << Kind::CannotConnect << 1;
}

void TestCalDavClient::refusedBeforeAnyRequest()
{
    QFETCH(QString, address);
    QFETCH(CalDavFailure::Kind, refusal);
    QFETCH(int, requests);
    // Declared before the client that is given a pointer to it, so it is destroyed after it.
    CountingNetworkAccessManager manager;
    CalDavClient client(&manager);

    const CalDavResult<CalDavDiscovery> found =
        await<CalDavDiscovery>([&](auto done) { client.discover(address, u"alice"_qs, u"secret"_qs, done); });
    QVERIFY(!found.ok());
    QCOMPARE(found.failure().kind, refusal);
    QVERIFY(!found.failure().sentence.isEmpty());
    // Separates a refusal from a failed attempt: a request that was sent, and with it possibly the
    // password, would show here even if the kind were right.
    QCOMPARE(manager.requests, requests);

    // Items are held to the same rule as discovery.
    const CalDavResult<CalDavStored> stored = await<CalDavStored>([&](auto done) {
        client.put(QUrl(address).resolved(QUrl(u"x.ics"_qs)), icalendarEvent(u"x"_qs, u"x"_qs),
                   CalDavPrecondition::newItem(), done);
    });
    QVERIFY(!stored.ok());
    QCOMPARE(stored.failure().kind, refusal);
    // Discovery and storing count together: 0 stays 0 for refused addresses, and the loopback row
    // goes from 1 to 2.
    QCOMPARE(manager.requests, 2 * requests);
}

void TestCalDavClient::hostileAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<CalDavFailure::Kind>("failure");

    // The HTTP message is complete and its length is right; the XML inside simply ends in the
    // middle of an element.
    QTest::newRow("XML cut off") << httpAnswer("207 Multi-Status", "Content-Type: application/xml\r\n",
                                               "<?xml version='1.0'?><multistatus xmlns='DAV:'><response><href>/c/")
                                 << false << Kind::BrokenResponse;
    QTest::newRow("mismatched tags") << httpAnswer("207 Multi-Status", "Content-Type: application/xml\r\n",
                                                   "<multistatus xmlns='DAV:'><response></multistatus></response>")
                                     << false << Kind::BrokenResponse;
    QTest::newRow("not XML") << httpAnswer("207 Multi-Status", "Content-Type: application/xml\r\n", "{\"a\": 1}")
                             << false << Kind::BrokenResponse;
    // Well-formed, so the parser has no complaint, and the root element is what gives it away.
    QTest::newRow("XML, not a multistatus")
        << httpAnswer("207 Multi-Status", "Content-Type: application/xml\r\n", "<html><body/></html>") << false
        << Kind::BrokenResponse;
    // Without a length the body lasts until the connection closes, so the client has to count the
    // bytes it receives.
    QTest::newRow("endless body, length unsaid")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n") << true
        << Kind::ResponseTooLarge;
    // The length announced is 2 to the 40th, or 1,099,511,627,776 bytes. The stub stops at 512
    // MiB, so waiting for the whole body could not succeed.
    QTest::newRow("endless body, a terabyte said")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 1099511627776\r\nConnection: close\r\n\r\n") << true
        << Kind::ResponseTooLarge;
    QTest::newRow("redirect to another host")
        << httpAnswer("301 Moved Permanently", "Location: https://elsewhere.example.com/c/\r\n", "") << false
        << Kind::OtherServer;
    // Host and scheme are the same and only the port differs, which already makes it another
    // server.
    QTest::newRow("redirect to another port")
        << httpAnswer("307 Temporary Redirect", "Location: http://127.0.0.1:9/c/\r\n", "") << false
        << Kind::OtherServer;
    // Even a change to https on the same host counts as another server, since scheme and port both
    // differ from the stub's.
    QTest::newRow("redirect to https") << httpAnswer("308 Permanent Redirect", "Location: https://127.0.0.1/c/\r\n", "")
                                       << false << Kind::OtherServer;
    // The target is the address just asked for, and the stub gives the same answer every time, so
    // only the client's own limit ends the chain.
    QTest::newRow("redirect to itself") << httpAnswer("302 Found", "Location: /c/\r\n", "") << false
                                        << Kind::TooManyRedirects;
    QTest::newRow("no room") << httpAnswer("507 Insufficient Storage", "", "") << false << Kind::InsufficientStorage;
    QTest::newRow("server error") << httpAnswer("500 Internal Server Error", "", "") << false << Kind::ServerError;
}

void TestCalDavClient::hostileAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, endless);
    QFETCH(CalDavFailure::Kind, failure);
    StubServer stub(answer, endless);
    CalDavClient client;
    // 1 MiB, small enough for the endless rows to reach it quickly, and far more than the other
    // answers need.
    const qint64 limit = 1 << 20;
    client.setResponseLimit(limit);

    const CalDavResult<QList<CalDavMember>> listed =
        await<QList<CalDavMember>>([&](auto done) { client.etags(stub.url(u"/c/"_qs), done); });
    QVERIFY(!listed.ok());
    QCOMPARE(listed.failure().kind, failure);
    QVERIFY(!listed.failure().sentence.isEmpty());
    // sent() counts what was handed to the socket, including bytes in buffers that the client
    // never read, hence the wide margin: 64 MiB, against the 512 MiB the stub would send to a
    // client that never stops.
    if (endless)
        QVERIFY2(stub.sent() < 64 * limit, "the client read on long after the limit");
}

void TestCalDavClient::hrefsResolved_data()
{
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QString>("path");
    QTest::addColumn<CalDavFailure::Kind>("failure");
    // A filler for the rows that succeed; the test does not look at it when a path is given.
    const Kind none{};
    QTest::newRow("path") << QByteArray("/c/a.ics") << u"/c/a.ics"_qs << none;
    QTest::newRow("relative to the calendar") << QByteArray("a.ics") << u"/c/a.ics"_qs << none;
    // The stub's port is not known while the table is built, so {origin} marks where the test puts
    // the address in.
    QTest::newRow("full URL of the same server") << QByteArray("{origin}/c/a.ics") << u"/c/a.ics"_qs << none;
    QTest::newRow("percent-encoded") << QByteArray("/c/%E4%BA%88%E5%AE%9A%20a.ics") << u"/c/予定 a.ics"_qs << none;
    // The client has to remove "x/.." itself, or the address would not equal the one the item is
    // known by.
    QTest::newRow("dot segments") << QByteArray("/c/x/../a.ics") << u"/c/a.ics"_qs << none;
    // An empty path marks a row where the listing must fail.
    QTest::newRow("another server") << QByteArray("https://elsewhere.example.com/c/a.ics") << QString()
                                    << Kind::OtherServer;
}

void TestCalDavClient::hrefsResolved()
{
    QFETCH(QByteArray, href);
    QFETCH(QString, path);
    QFETCH(CalDavFailure::Kind, failure);
    // Starts with no answer, because the answer contains the stub's own address; the real one is
    // set before the client asks for anything.
    StubServer stub(QByteArray(), false);
    // The first response is the calendar itself, marked as a collection and with an empty etag;
    // the second is the item with the href under test. The calendar has to be left out of the
    // result, which the size check below confirms.
    stub.setAnswer(httpAnswer("207 Multi-Status", "Content-Type: application/xml; charset=utf-8\r\n",
                              "<?xml version='1.0' encoding='utf-8'?>\n"
                              "<D:multistatus xmlns:D='DAV:'>"
                              "<D:response><D:href>/c/</D:href><D:propstat><D:prop>"
                              "<D:resourcetype><D:collection/></D:resourcetype><D:getetag/></D:prop>"
                              "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                              "<D:response><D:href>" +
                                  QByteArray(href).replace("{origin}", stub.origin()) +
                                  "</D:href><D:propstat><D:prop><D:resourcetype/>"
                                  "<D:getetag>\"e1\"</D:getetag></D:prop>"
                                  "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                                  "</D:multistatus>"));
    CalDavClient client;

    const CalDavResult<QList<CalDavMember>> listed =
        await<QList<CalDavMember>>([&](auto done) { client.etags(stub.url(u"/c/"_qs), done); });
    // One href on another server fails the whole listing; it is not skipped with the rest kept.
    if (path.isEmpty()) {
        QVERIFY(!listed.ok());
        QCOMPARE(listed.failure().kind, failure);
        return;
    }
    QVERIFY2(listed.ok(), qPrintable(why(listed)));
    QCOMPARE(listed.value().size(), 1);
    // The expected address is built from the decoded path, so this also checks that encoded and
    // plain spellings end up as one URL.
    QCOMPARE(listed.value()[0].href, stub.url(path));
    // The quotes belong to the etag and are kept, so that it can be sent back exactly as it came.
    QCOMPARE(listed.value()[0].etag, QByteArray("\"e1\""));
}

// A certificate of no authority the system knows: refused, with its problem in words, never let by.
void TestCalDavClient::certificateProblemRefused()
{
    // A server of its own for this case, ended when the function returns; the shared Radicale is
    // reached without TLS.
    CalDavServer encrypted(CalDavServer::Kind::Radicale, CalDavServer::Transport::SelfSignedTls);
    QVERIFY2(encrypted.problem().isEmpty(), qPrintable(encrypted.problem()));
    // Makes sure that encryption is in use, without which the case would prove nothing about
    // certificates.
    QCOMPARE(encrypted.root().scheme(), u"https"_qs);
    CalDavClient client;

    // User and password are the right ones, so the certificate is the one thing that can stop the
    // discovery.
    const CalDavResult<CalDavDiscovery> found = await<CalDavDiscovery>(
        [&](auto done) { client.discover(encrypted.root().toString(), encrypted.user(), encrypted.password(), done); });
    QVERIFY(!found.ok());
    QCOMPARE(found.failure().kind, Kind::TlsError);
    // The sentence has to name the actual problem, that the certificate is self-signed, and not
    // just say that the connection failed.
    QVERIFY2(found.failure().sentence.contains(u"自己署名"_qs), qPrintable(found.failure().sentence));
}

// No window is involved; a core application is enough for the event loop that the network calls
// and await() need.
QTEST_GUILESS_MAIN(TestCalDavClient)
#include "tst_caldav_client.moc"
