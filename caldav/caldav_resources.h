#pragma once

// The plain values the CalDAV client's requests give and take. Every href is an absolute URL on the
// server the request went to; every ETag is kept exactly as the server wrote it (quotes included),
// since it goes back to the server unchanged in If-Match.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// A calendar collection that holds events.
struct CalDavCalendar {
    QUrl href;
    QString displayName;       // empty when the calendar has none
    bool offersSyncCollection; // the server lists the sync-collection report for it (RFC 6578)
    QString ctag;              // the calendarserver.org getctag, empty when not given
};

// What discovery found: the user's calendar home (where new calendars go) and the calendars in it.
// When the address was itself a calendar, `calendars` is that one and `home` is empty.
struct CalDavDiscovery {
    QUrl home;
    QList<CalDavCalendar> calendars;
};

// One member of a calendar and its current ETag.
struct CalDavMember {
    QUrl href;
    QByteArray etag;
};

// What changed in a calendar since a sync token (RFC 6578, sync-level 1).
struct CalDavChanges {
    QList<CalDavMember> changed; // new or changed members, with their ETags
    QList<QUrl> removed;         // members deleted since the token
    QString token;               // the token to ask with next time
    bool truncated = false;      // the server gave only part (507 on the calendar): ask again with `token`
};

// A member read with calendar-multiget: its ETag and its iCalendar text as the server sent it.
struct CalDavEvent {
    QUrl href;
    QByteArray etag;
    QByteArray calendarData;
};

struct CalDavFetched {
    QList<CalDavEvent> events;
    QList<QUrl> missing; // asked for, but not on the server (any more)
};

// The condition a PUT is sent under, so that it never overwrites what the caller has not seen.
struct CalDavPrecondition {
    // Empty: the item is new, and the PUT fails with PreconditionFailed if the href exists
    // (If-None-Match: *). Otherwise the PUT replaces exactly this version (If-Match).
    std::optional<QByteArray> replacedEtag;

    static CalDavPrecondition newItem() { return {}; }
    static CalDavPrecondition replacing(QByteArray etag) { return {std::move(etag)}; }
};

// A PUT the server took. Some servers change what they store and send no ETag: then `etag` is empty
// and the caller reads the item's ETag again (etags() or multiget()) rather than assume one.
struct CalDavStored {
    std::optional<QByteArray> etag;
};

// A request that gives nothing but success.
struct CalDavDone {};
