/*
 * Finds a user's calendars from one address by a chain of PROPFIND requests, each sent from the
 * reply handler of the one before. lookAt() asks about the address; its answer is either a
 * calendar, which ends the search, or leads to a calendar home, directly or by way of the
 * principal, and listHome() then lists that home. The URL of each reply is the base for the hrefs
 * in it. Each path ends in finish(), which hands over the result and disposes of the object, so
 * nothing may follow it.
 */
#include "caldav/internal/calendar_discovery.h"

#include "caldav/caldav_address.h"
#include "caldav/internal/dav_reading.h"

namespace {

// The response about `url` itself among those of a PROPFIND, or the first when none names it.
const DavResponse *responseAbout(const Multistatus &answer, const QUrl &url)
{
    // An href that cannot be resolved is only passed over here, unlike in listHome(). The pointer
    // returned points into `answer` and is valid only as long as that is.
    for (const DavResponse &response : answer.responses) {
        const CalDavResult<QUrl> href = resolveHref(url, response.href);
        if (href.ok() && CalDavAddress::sameResource(href.value(), url))
            return &response;
    }
    return answer.responses.isEmpty() ? nullptr : &answer.responses.first();
}

// Whether a failure at the user's address says only that nothing CalDAV is there: a web page, a
// method the server does not know, nothing at that path.
bool saysNothingIsThere(const CalDavFailure &failure)
{
    // A 405 counts as nothing there, so the search may go on to the fallback. A 503, a timeout or
    // a wrong password does not: it is reported as it is, since trying elsewhere would hide the
    // real cause.
    return failure.kind == CalDavFailure::Kind::NotFound ||
           (failure.kind == CalDavFailure::Kind::ServerError && failure.httpStatus < 500);
}

} // namespace

CalendarDiscovery::CalendarDiscovery(DavTransport *transport, Done done, QObject *parent)
    : QObject(parent), transport_(transport), done_(std::move(done))
{
}

void CalendarDiscovery::start(const QUrl &address)
{
    // An address without a path names only a server, so /.well-known/caldav is tried first and the
    // root second. With a path, the user meant that place, and there is no fallback.
    if (address.path().isEmpty() || address.path() == u"/"_qs) {
        const QUrl root = address.resolved(QUrl(u"/"_qs));
        lookAt(root.resolved(QUrl(u"/.well-known/caldav"_qs)), root);
        return;
    }
    lookAt(address, std::nullopt);
}

void CalendarDiscovery::lookAt(const QUrl &url, const std::optional<QUrl> &fallback)
{
    // Asks for the properties of all three cases at once, so that a single answer tells whether
    // the URL is a calendar, names a home or names a principal.
    QList<DavPropertyName> properties = calendarProperties();
    properties << DavPropertyName{DAV, u"current-user-principal"} << DavPropertyName{CALDAV, u"calendar-home-set"};
    transport_->send(propfindRequest(url, 0, properties), [this, url, fallback](const CalDavResult<DavReply> &reply) {
        const CalDavResult<Multistatus> answer = multistatusOf(reply);
        if (answer.ok())
            return readAddressAnswer(reply.value().url, answer.value());
        if (!saysNothingIsThere(answer.failure()))
            return finish(answer.failure());
        // A server without the well-known address may still answer at its root (RFC 6764 5).
        if (fallback)
            return lookAt(*fallback, std::nullopt);
        finish(CalDavFailure::notACalendar());
    });
}

void CalendarDiscovery::readAddressAnswer(const QUrl &base, const Multistatus &answer)
{
    const DavResponse *response = responseAbout(answer, base);
    if (!response)
        return finish(CalDavFailure::notACalendar());
    const CalDavResult<QUrl> href = resolveHref(base, response->href);
    if (!href.ok())
        return finish(href.failure());
    // The cases run from the most direct to the least: a calendar needs no further request, a home
    // needs one and a principal two. An address that is itself a calendar therefore gives just
    // that one, even if the server also names a home.
    if (const std::optional<CalDavCalendar> calendar = calendarFrom(*response, href.value()))
        return finish(CalDavDiscovery{QUrl(), {*calendar}});
    const QStringList homes = response->properties.value(davName(CALDAV, u"calendar-home-set")).hrefs;
    if (!homes.isEmpty())
        return follow(base, homes, &CalendarDiscovery::listHome);
    const QStringList principals = response->properties.value(davName(DAV, u"current-user-principal")).hrefs;
    if (!principals.isEmpty())
        return follow(base, principals, &CalendarDiscovery::askForHome);
    finish(CalDavFailure::notACalendar());
}

void CalendarDiscovery::askForHome(const QUrl &principal)
{
    transport_->send(
        propfindRequest(principal, 0, {{CALDAV, u"calendar-home-set"}}), [this](const CalDavResult<DavReply> &reply) {
            const CalDavResult<Multistatus> answer = multistatusOf(reply);
            if (!answer.ok())
                return finish(answer.failure());
            const DavResponse *response = responseAbout(answer.value(), reply.value().url);
            if (!response)
                return finish(CalDavFailure::notACalendar());
            // The list may be empty here; follow() then ends the search with NotACalendar.
            follow(reply.value().url, response->properties.value(davName(CALDAV, u"calendar-home-set")).hrefs,
                   &CalendarDiscovery::listHome);
        });
}

void CalendarDiscovery::listHome(const QUrl &home)
{
    transport_->send(propfindRequest(home, 1, calendarProperties()), [this](const CalDavResult<DavReply> &reply) {
        const CalDavResult<Multistatus> answer = multistatusOf(reply);
        if (!answer.ok())
            return finish(answer.failure());
        const QUrl base = reply.value().url;
        // The home reported is the URL of the reply, and it is given even when no calendar is
        // found in it: an empty home is a success, and makeCalendar() can still use it.
        CalDavDiscovery found{base, {}};
        for (const DavResponse &response : answer.value().responses) {
            const CalDavResult<QUrl> href = resolveHref(base, response.href);
            if (!href.ok())
                return finish(href.failure());
            // Depth 1 includes the home itself, which is not one of its own calendars.
            if (CalDavAddress::sameResource(href.value(), base))
                continue;
            if (const std::optional<CalDavCalendar> calendar = calendarFrom(response, href.value()))
                found.calendars << *calendar;
        }
        finish(found);
    });
}

// Takes only the first of several hrefs. resolveHref() runs before `next`, so an href it rejects
// ends the search without another request.
void CalendarDiscovery::follow(const QUrl &base, const QStringList &hrefs,
                               void (CalendarDiscovery::*next)(const QUrl &))
{
    if (hrefs.isEmpty())
        return finish(CalDavFailure::notACalendar());
    const CalDavResult<QUrl> href = resolveHref(base, hrefs.first());
    if (!href.ok())
        return finish(href.failure());
    (this->*next)(href.value());
}

void CalendarDiscovery::finish(const CalDavResult<CalDavDiscovery> &result)
{
    // `done` may end the client and this discovery with it.
    const Done done = std::move(done_);
    // Comes before `done`, because afterwards this object may no longer exist. The deletion itself
    // waits for the event loop, so the reply handler that called finish() can still return.
    // `done_` has been moved from, so finish() must run only once.
    deleteLater();
    done(result);
}
