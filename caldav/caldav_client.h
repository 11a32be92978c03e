#pragma once

#include "caldav/caldav_resources.h"
#include "caldav/caldav_result.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class DavTransport;
class QNetworkAccessManager;

// A CalDAV client (RFC 4791, with RFC 6764 discovery and RFC 6578 sync-collection) for one account on
// one server. Every request is asynchronous: it returns at once, and its `done` is called exactly once,
// later from the event loop (never from within the call), with the value or a CalDavFailure whose
// sentence can be shown to the user as it is. When the client is destroyed first, what is under way
// is aborted and its `done` is not called.
//
// What it holds to, for every request (including discovery's):
// - https:// only, except plain http:// to the loopback; anything else is refused before a request.
// - Redirects and hrefs are followed only to the same scheme, host and port, five redirects at most:
//   the password goes to no other server.
// - Basic or Digest authentication as the server asks, with the credentials given once per request;
//   asked again, the password was wrong (WrongCredentials).
// - Certificate problems end the request (TlsError); they are never ignored.
// - An answer body longer than the response limit (64 MiB) is aborted as it arrives.
// - Writes never overwrite what the caller has not seen: If-None-Match: * or If-Match.
class CalDavClient : public QObject {
    Q_OBJECT
public:
    template <typename Value> using Done = std::function<void(const CalDavResult<Value> &)>;

    // Requests go through `manager` (so that they reuse its connections), or through a manager of the
    // client's own when it is null. A given manager must outlive the client.
    explicit CalDavClient(QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~CalDavClient() override;

    // The account's user name and password for the requests that follow (discover() sets them too).
    // A change clears the manager's cached credentials and connections, so that the old password is
    // not sent on.
    void setCredentials(const QString &user, const QString &password);
    void setResponseLimit(qint64 bytes);

    // The user's calendars for events from `address` as typed: a server ("cloud.example.com", https://
    // assumed), a principal, a calendar home, or one calendar's own URL. Remembers the credentials.
    // NotACalendar when nothing there leads to a calendar.
    void discover(const QString &address, const QString &user, const QString &password, Done<CalDavDiscovery> done);

    // A new calendar for events under `home` (discovery's home), at a fresh path of its own.
    void makeCalendar(const QUrl &home, const QString &displayName, Done<CalDavCalendar> done);

    // Every member of `calendar` with its ETag (PROPFIND, depth 1); subcollections left out.
    void etags(const QUrl &calendar, Done<QList<CalDavMember>> done);

    // What changed since `token` (empty: everything, for the first time). An expired or unknown token
    // is the failure InvalidSyncToken: the caller then lists the calendar with etags() instead.
    void syncCollection(const QUrl &calendar, const QString &token, Done<CalDavChanges> done);

    // The ETags and iCalendar data of `hrefs`, members of `calendar`, read in batches of at most 100.
    void multiget(const QUrl &calendar, const QList<QUrl> &hrefs, Done<CalDavFetched> done);

    // Stores `icalendar` at `href`, under `precondition`; PreconditionFailed when the item is there
    // already (new) or has changed since the caller read it (replacing).
    void put(const QUrl &href, const QByteArray &icalendar, const CalDavPrecondition &precondition,
             Done<CalDavStored> done);

    // Deletes `href` if it is still at `etag` (unconditionally when `etag` is empty); NotFound when it
    // is gone already, PreconditionFailed when it has changed.
    void remove(const QUrl &href, const QByteArray &etag, Done<CalDavDone> done);

private:
    void multigetBatches(const QUrl &calendar, QList<QUrl> left, CalDavFetched fetched, Done<CalDavFetched> done);

    DavTransport *transport_;
};
