/*
 * Sends the requests for calendars and their items through one shared DavTransport and turns each
 * reply into a typed result for the caller's `done`. Reads go through multistatusOf() and writes
 * through changeAnswer(); a failure from either ends the operation, and what was gathered so far
 * is dropped. Listings resolve hrefs against the URL the reply carries, not the one asked for. The
 * client keeps no state per request: what a later step needs travels in the lambdas' captures.
 * Discovery is left to a CalendarDiscovery object, which uses the same transport.
 */
#include "caldav/caldav_client.h"

#include "caldav/caldav_address.h"
#include "caldav/internal/calendar_discovery.h"
#include "caldav/internal/dav_reading.h"

#include <QUuid>

namespace {

// Longer lists are split into requests sent one after another: 250 hrefs go out as 100, 100 and
// 50.
constexpr qsizetype multigetBatchSize = 100;

constexpr char xmlContent[] = "application/xml; charset=utf-8";

bool succeeded(int status)
{
    return status >= 200 && status < 300;
}

// The answer to a write, or the failure its status means.
CalDavResult<DavReply> changeAnswer(const CalDavResult<DavReply> &reply)
{
    // A reply can be ok() and still carry an error status such as 403, so the status is checked
    // here. A failure that is already one passes through unchanged.
    if (reply.ok() && !succeeded(reply.value().status))
        return CalDavFailure::forStatus(reply.value().status, true);
    return reply;
}

// The sync-collection's own way of saying that the token is no good (RFC 6578 3.2).
bool refusesSyncToken(const CalDavResult<DavReply> &reply)
{
    // 403 and 409 can have other causes, so the body must also name the condition before the token
    // is blamed.
    return reply.ok() && (reply.value().status == 403 || reply.value().status == 409) &&
           davErrorConditions(reply.value().body).contains(davName(DAV, u"valid-sync-token"));
}

// Gives an empty ETag when the response has none, since value() then returns a default property.
// Surrounding whitespace is dropped, but the quotes stay, as If-Match needs them.
QByteArray etagOf(const DavResponse &response)
{
    return response.properties.value(davName(DAV, u"getetag")).text.trimmed().toUtf8();
}

// Ensures the trailing slash that makeCalendar() relies on when it appends a name: /home plus abc
// must give /home/abc/, not /homeabc/.
QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

// Calls `done` later from the event loop, as every result is given.
template <typename Value>
void later(QObject *context, const CalDavClient::Done<Value> &done, const CalDavResult<Value> &result)
{
    // With `context` as receiver, Qt drops the queued call if that object is destroyed first, so
    // `done` does not run after the client is gone. The lambda holds copies because the caller's
    // arguments may no longer exist when it runs.
    QMetaObject::invokeMethod(
        context, [done, result] { done(result); }, Qt::QueuedConnection);
}

} // namespace

CalDavClient::CalDavClient(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), transport_(new DavTransport(manager, this))
{
}

CalDavClient::~CalDavClient() = default;

void CalDavClient::setCredentials(const QString &user, const QString &password)
{
    transport_->setCredentials(user, password);
}

void CalDavClient::setResponseLimit(qint64 bytes)
{
    transport_->setResponseLimit(bytes);
}

// The CalendarDiscovery made here is a child of the client and deletes itself when finished, so no
// pointer to it is kept.
void CalDavClient::discover(const QString &address, const QString &user, const QString &password,
                            Done<CalDavDiscovery> done)
{
    // Set before the address is examined, so the new credentials replace the earlier ones even
    // when the call ends in InvalidAddress.
    setCredentials(user, password);
    const std::optional<QUrl> url = CalDavAddress::fromUserText(address);
    if (!url)
        return later<CalDavDiscovery>(this, done, CalDavFailure::invalidAddress(address));
    (new CalendarDiscovery(transport_, std::move(done), this))->start(*url);
}

// Works in two steps: MKCALENDAR at a path chosen here, then, only if that succeeded, a depth 0
// PROPFIND of the same path. `done` runs after the second step, or after the first if it failed.
void CalDavClient::makeCalendar(const QUrl &home, const QString &displayName, Done<CalDavCalendar> done)
{
    QUrl calendar = asCollection(home);
    // The random UUID lets two calendars share a display name without their paths clashing, and
    // spares a search for a free path.
    calendar.setPath(calendar.path() + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/');
    transport_->send({QByteArrayLiteral("MKCALENDAR"), calendar, mkcalendarBody(displayName), xmlContent, {}},
                     [this, calendar, displayName, done](const CalDavResult<DavReply> &made) {
                         const CalDavResult<DavReply> answer = changeAnswer(made);
                         if (!answer.ok())
                             return done(answer.failure());
                         // Read back what the server made of it: whether it offers sync-collection, its ctag.
                         transport_->send(propfindRequest(calendar, 0, calendarProperties()),
                                          [calendar, displayName, done](const CalDavResult<DavReply> &reply) {
                                              const CalDavResult<Multistatus> answer = multistatusOf(reply);
                                              if (!answer.ok())
                                                  return done(answer.failure());
                                              for (const DavResponse &response : answer.value().responses) {
                                                  if (std::optional<CalDavCalendar> made =
                                                          calendarFrom(response, calendar))
                                                      return done(*made);
                                              }
                                              // Reached when the answer describes no calendar.
                                              // MKCALENDAR has succeeded by now, so the caller
                                              // still gets a value: the name asked for, no
                                              // sync-collection and no ctag.
                                              done(CalDavCalendar{calendar, displayName, false, QString()});
                                          });
                     });
}

void CalDavClient::etags(const QUrl &calendar, Done<QList<CalDavMember>> done)
{
    transport_->send(propfindRequest(calendar, 1, {{DAV, u"getetag"}, {DAV, u"resourcetype"}}),
                     [done](const CalDavResult<DavReply> &reply) {
                         const CalDavResult<Multistatus> answer = multistatusOf(reply);
                         if (!answer.ok())
                             return done(answer.failure());
                         QList<CalDavMember> members;
                         for (const DavResponse &response : answer.value().responses) {
                             // One href that cannot be resolved fails the whole listing; with that
                             // member silently left out, a caller could take the item for deleted.
                             const CalDavResult<QUrl> href = resolveHref(reply.value().url, response.href);
                             if (!href.ok())
                                 return done(href.failure());
                             const bool collection = response.properties.value(davName(DAV, u"resourcetype"))
                                                         .elements.contains(davName(DAV, u"collection"));
                             // A depth 1 answer also lists the calendar itself. It normally drops
                             // out as a collection; the URL comparison catches it when the server
                             // gave no resourcetype.
                             if (!collection && !CalDavAddress::sameResource(href.value(), reply.value().url))
                                 members << CalDavMember{href.value(), etagOf(response)};
                         }
                         done(members);
                     });
}

void CalDavClient::syncCollection(const QUrl &calendar, const QString &token, Done<CalDavChanges> done)
{
    transport_->send({QByteArrayLiteral("REPORT"),
                      calendar,
                      syncCollectionBody(token),
                      xmlContent,
                      {{QByteArrayLiteral("Depth"), QByteArrayLiteral("0")}}},
                     [done](const CalDavResult<DavReply> &reply) {
                         // Must come before multistatusOf(), so that the caller gets
                         // InvalidSyncToken, the kind that tells it to list in full, and not a
                         // general failure.
                         if (refusesSyncToken(reply))
                             return done(CalDavFailure::invalidSyncToken(reply.value().status));
                         const CalDavResult<Multistatus> answer = multistatusOf(reply);
                         if (!answer.ok())
                             return done(answer.failure());
                         CalDavChanges changes;
                         changes.token = answer.value().syncToken;
                         for (const DavResponse &response : answer.value().responses) {
                             const CalDavResult<QUrl> href = resolveHref(reply.value().url, response.href);
                             if (!href.ok())
                                 return done(href.failure());
                             // The order of the cases matters: a response about the calendar
                             // itself speaks for the whole report and must not be counted as a
                             // member. Status 507 there marks the result truncated, and the flag
                             // stays set whatever follows. A member with 404 is removed, one with
                             // an ETag property is changed, and one with neither is left out.
                             if (CalDavAddress::sameResource(href.value(), reply.value().url))
                                 changes.truncated = changes.truncated || response.status == 507;
                             else if (response.status == 404)
                                 changes.removed << href.value();
                             else if (response.properties.contains(davName(DAV, u"getetag")))
                                 changes.changed << CalDavMember{href.value(), etagOf(response)};
                         }
                         done(changes);
                     });
}

void CalDavClient::multiget(const QUrl &calendar, const QList<QUrl> &hrefs, Done<CalDavFetched> done)
{
    // No request is sent for an empty list, so the result has to be queued; calling `done`
    // directly would run it inside the caller's own call.
    if (hrefs.isEmpty())
        return later<CalDavFetched>(this, done, CalDavFetched{});
    multigetBatches(calendar, hrefs, CalDavFetched{}, std::move(done));
}

// Sends one batch and, from its reply handler, calls itself with the rest, so the batches run one
// at a time. `left` shrinks and `fetched` grows from round to round. `left` must not be empty on
// entry, which multiget() and the check before the recursive call ensure.
void CalDavClient::multigetBatches(const QUrl &calendar, QList<QUrl> left, CalDavFetched fetched,
                                   Done<CalDavFetched> done)
{
    const QList<QUrl> batch = left.mid(0, multigetBatchSize);
    left.remove(0, batch.size());
    transport_->send({QByteArrayLiteral("REPORT"),
                      calendar,
                      calendarMultigetBody(batch),
                      xmlContent,
                      {{QByteArrayLiteral("Depth"), QByteArrayLiteral("1")}}},
                     [this, calendar, batch, left, fetched, done](const CalDavResult<DavReply> &reply) mutable {
                         const CalDavResult<Multistatus> answer = multistatusOf(reply);
                         if (!answer.ok())
                             return done(answer.failure());
                         // Starts as the whole batch and loses each href the server answers for;
                         // what remains got no response and counts as missing. Asked for a, b and
                         // c, with data for a and a 404 without data for b, the result has a in
                         // `events` and both b and c in `missing`.
                         QList<QUrl> unanswered = batch;
                         for (const DavResponse &response : answer.value().responses) {
                             const CalDavResult<QUrl> href = resolveHref(reply.value().url, response.href);
                             if (!href.ok())
                                 return done(href.failure());
                             // Compared with sameResource() because the server may spell an href
                             // differently from the caller, for instance with other
                             // percent-encoding.
                             unanswered.removeIf(
                                 [&](const QUrl &asked) { return CalDavAddress::sameResource(asked, href.value()); });
                             const QString data = davName(CALDAV, u"calendar-data");
                             if (response.properties.contains(data))
                                 fetched.events << CalDavEvent{href.value(), etagOf(response),
                                                               response.properties[data].text.toUtf8()};
                             else
                                 fetched.missing << href.value();
                         }
                         fetched.missing << unanswered;
                         if (left.isEmpty())
                             return done(fetched);
                         // The captured copies can be moved on because the lambda is mutable and
                         // this is their last use.
                         multigetBatches(calendar, std::move(left), std::move(fetched), std::move(done));
                     });
}

void CalDavClient::put(const QUrl &href, const QByteArray &icalendar, const CalDavPrecondition &precondition,
                       Done<CalDavStored> done)
{
    // Exactly one condition header goes out with each PUT. If it does not hold, the server answers
    // 412, which changeAnswer() turns into PreconditionFailed.
    const auto condition = precondition.replacedEtag
                               ? std::pair(QByteArrayLiteral("If-Match"), *precondition.replacedEtag)
                               : std::pair(QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*"));
    transport_->send(
        {QByteArrayLiteral("PUT"), href, icalendar, QByteArrayLiteral("text/calendar; charset=utf-8"), {condition}},
        [done](const CalDavResult<DavReply> &reply) {
            const CalDavResult<DavReply> answer = changeAnswer(reply);
            if (!answer.ok())
                return done(answer.failure());
            // A missing or blank ETag must become nullopt, not an empty value: passed on to
            // remove(), an empty ETag would delete without any condition.
            const QByteArray etag = answer.value().etag.trimmed();
            done(CalDavStored{etag.isEmpty() ? std::nullopt : std::optional(etag)});
        });
}

void CalDavClient::remove(const QUrl &href, const QByteArray &etag, Done<CalDavDone> done)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!etag.isEmpty())
        headers << std::pair(QByteArrayLiteral("If-Match"), etag);
    transport_->send({QByteArrayLiteral("DELETE"), href, {}, {}, headers}, [done](const CalDavResult<DavReply> &reply) {
        // Statuses 404 and 412 reach the caller as NotFound and PreconditionFailed, so it can tell
        // an item already gone from one that has changed.
        const CalDavResult<DavReply> answer = changeAnswer(reply);
        if (!answer.ok())
            return done(answer.failure());
        done(CalDavDone{});
    });
}
