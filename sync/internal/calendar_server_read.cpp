/*
 * Reads the server's calendar for one sync through a chain of callbacks. The listing, by changes
 * or in full, becomes a map from href to ETag; readChanged() settles what it can of that map from
 * the stored state and fetches the rest, which take() turns into events. The callbacks share the
 * members that start() resets, so one object runs one read at a time and must stay alive until the
 * read ends.
 */
#include "sync/internal/calendar_server_read.h"

#include "caldav/caldav_client.h"
#include "sync/calendar_event.h"

namespace {

// Hrefs are compared as text, so every href from the server goes through this one spelling; a day
// is recognised only when the state holds its href spelled the same.
QString hrefText(const QUrl &href)
{
    return href.toString(QUrl::FullyEncoded);
}

QString etagText(const QByteArray &etag)
{
    return QString::fromUtf8(etag);
}

} // namespace

CalendarServerRead::CalendarServerRead(CalDavClient &client, QUrl calendar)
    : client_(client), calendar_(std::move(calendar))
{
}

void CalendarServerRead::start(const QString &token, const QMap<QString, SyncedDay> &known,
                               const QMap<QString, QString> &errands, const QSet<QString> &alsoFetch, Done done)
{
    firstToken_ = token;
    known_ = known;
    errands_ = errands;
    alsoFetch_ = alsoFetch;
    done_ = std::move(done);
    reading_ = {};
    sectionOfHref_.clear();
    // The state is keyed by section but the server answers by href, so the lookup is turned round
    // once here.
    for (auto day = known.cbegin(); day != known.cend(); ++day)
        sectionOfHref_.insert(day->href, day.key());

    // With a token, the changes apply to what the state knows; without, the answer lists everything.
    QMap<QString, QString> members;
    if (!token.isEmpty()) {
        for (const SyncedDay &day : known)
            members.insert(day.href, day.etag);
    }
    listChanges(token, members);
}

void CalendarServerRead::listChanges(const QString &token, QMap<QString, QString> members)
{
    client_.syncCollection(calendar_, token, [this, token, members](const CalDavResult<CalDavChanges> &result) mutable {
        if (!result.ok()) {
            using Kind = CalDavFailure::Kind;
            // A refused token starts the listing over with no members, since a full listing names
            // everything and old entries would keep deleted events alive. If the empty token is
            // refused too, the ETag listing takes over, so this cannot loop.
            if (result.failure().kind == Kind::InvalidSyncToken && !token.isEmpty())
                listChanges(QString(), {});
            else if (result.failure().kind == Kind::ServerError || result.failure().kind == Kind::InvalidSyncToken)
                listAll();
            else
                done_(result.failure());
            return;
        }
        const CalDavChanges &changes = result.value();
        // Removals are applied before changes, so an href named in both lists stays a member.
        for (const QUrl &removed : changes.removed)
            members.remove(hrefText(removed));
        for (const CalDavMember &changed : changes.changed)
            members.insert(hrefText(changed.href), etagText(changed.etag));
        // A truncated answer is continued from its own token, with the members gathered so far. If
        // the token did not move, asking again would repeat the same request, so the read goes on
        // with what it has.
        if (changes.truncated && changes.token != token) {
            listChanges(changes.token, members);
            return;
        }
        reading_.token = changes.token;
        readChanged(members);
    });
}

void CalendarServerRead::listAll()
{
    // The token stays empty on this path, as start() left it, because a plain ETag listing gives
    // none to record.
    client_.etags(calendar_, [this](const CalDavResult<QList<CalDavMember>> &result) {
        if (!result.ok()) {
            done_(result.failure());
            return;
        }
        QMap<QString, QString> members;
        for (const CalDavMember &member : result.value())
            members.insert(hrefText(member.href), etagText(member.etag));
        readChanged(members);
    });
}

std::optional<ServerEvent> CalendarServerRead::knownEvent(const QString &href, const QString &etag) const
{
    if (alsoFetch_.contains(href))
        return std::nullopt;
    const auto section = sectionOfHref_.constFind(href);
    if (section == sectionOfHref_.cend())
        return std::nullopt;
    // The section is sure to be in the map, as both lookups were filled from the same state. The
    // const operator[] returns a copy, which the reference keeps alive.
    const SyncedDay &day = known_[*section];
    const QString errand = errands_.value(*section);
    // The state keeps the hash of the event's errand, not its text: the file's errand is that text
    // when it hashes alike, and otherwise the plan needs the event read.
    if (day.etag != etag || etag.isEmpty() || errandHash(errand) != day.eventHash)
        return std::nullopt;
    return ServerEvent{etag, *section, errand, day.own, false};
}

// A known event that is no longer a member gets no entry in the reading, which is how its deletion
// shows.
void CalendarServerRead::readChanged(const QMap<QString, QString> &members)
{
    QList<QUrl> toFetch;
    for (auto member = members.cbegin(); member != members.cend(); ++member) {
        if (const std::optional<ServerEvent> event = knownEvent(member.key(), member.value()))
            reading_.events.insert(member.key(), *event);
        else
            toFetch.append(QUrl(member.key()));
    }
    if (toFetch.isEmpty()) {
        done_(reading_);
        return;
    }
    // A failed fetch reports the failure alone; events already settled from the state are not
    // handed on.
    client_.multiget(calendar_, toFetch, [this](const CalDavResult<CalDavFetched> &result) {
        if (!result.ok()) {
            done_(result.failure());
            return;
        }
        take(result.value().events);
        done_(reading_);
    });
}

void CalendarServerRead::take(const QList<CalDavEvent> &events)
{
    for (const CalDavEvent &fetched : events) {
        const QString href = hrefText(fetched.href);
        const EventReading reading = errandOfEvent(fetched.calendarData);
        ServerEvent event;
        event.etag = etagText(fetched.etag);
        switch (reading.outcome) {
        case EventReading::Outcome::Taken:
            // The section is the day in the state's key form: 15 December 2026 becomes "20261215".
            event.section = reading.day.toString(QStringLiteral("yyyyMMdd"));
            event.errand = reading.errand;
            event.own = reading.uid == ownEventUid(reading.day);
            break;
        case EventReading::Outcome::Recurring:
            event.recurring = true;
            break;
        case EventReading::Outcome::NoEvent:
        case EventReading::Outcome::Broken:
            // No day's errand. A synced day's event that became unreadable is left alone as a
            // series is, rather than taken for deleted; anything else is not the program's business.
            if (!sectionOfHref_.contains(href))
                continue;
            event.recurring = true;
            break;
        }
        // Both maps are filled together, so an event skipped above appears in neither.
        reading_.events.insert(href, event);
        reading_.fetched.insert(href, fetched.calendarData);
    }
}
