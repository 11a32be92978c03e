/*
 * Turns the transport's replies into the values the calendar requests work with, and builds the
 * PROPFIND that asks for them. A reply goes through multistatusOf to become a list of responses; a
 * response's href is made absolute with resolveHref, and calendarFrom combines the two into a
 * calendar. calendarProperties and calendarFrom must agree: a property read in one but not asked
 * for in the other would look as if the server lacked it.
 */
#include "caldav/internal/dav_reading.h"

#include "caldav/caldav_address.h"

CalDavResult<Multistatus> multistatusOf(const CalDavResult<DavReply> &reply)
{
    if (!reply.ok())
        return reply.failure();
    // The transport counts any status but 401 as success, so a 404, or a 200 with some web page,
    // gets this far and is turned away here.
    if (reply.value().status != 207)
        return CalDavFailure::forStatus(reply.value().status, false);
    return readMultistatus(reply.value().body);
}

CalDavResult<QUrl> resolveHref(const QUrl &base, const QString &href)
{
    const QUrl resolved = base.resolved(QUrl(href));
    if (!resolved.isValid())
        return CalDavFailure::brokenResponse(QString());
    if (!CalDavAddress::sameServer(base, resolved))
        return CalDavFailure::otherServer(resolved.toDisplayString(QUrl::RemovePath | QUrl::RemoveQuery));
    return resolved;
}

QList<DavPropertyName> calendarProperties()
{
    return {{DAV, u"resourcetype"},
            {DAV, u"displayname"},
            {DAV, u"supported-report-set"},
            {CALDAV, u"supported-calendar-component-set"},
            {CALENDARSERVER, u"getctag"}};
}

std::optional<CalDavCalendar> calendarFrom(const DavResponse &response, const QUrl &href)
{
    // value() gives an empty property when the server sent none, so a response without a
    // resourcetype is no calendar.
    const DavProperty resourceType = response.properties.value(davName(DAV, u"resourcetype"));
    if (!resourceType.elements.contains(davName(CALDAV, u"calendar")))
        return std::nullopt;
    // Without the property a calendar takes every kind of component (RFC 4791 5.2.3).
    const QString components = davName(CALDAV, u"supported-calendar-component-set");
    // A property that is present but lists only VTODO, or nothing, rules the calendar out; only
    // its absence means every kind.
    if (response.properties.contains(components) &&
        !response.properties[components].componentNames.contains(u"VEVENT"_qs, Qt::CaseInsensitive))
        return std::nullopt;
    // Radicale writes <supported-report><report><sync-collection/>, Xandikos leaves out <report>:
    // the report's element anywhere inside counts.
    const bool syncCollection = response.properties.value(davName(DAV, u"supported-report-set"))
                                    .elements.contains(davName(DAV, u"sync-collection"));
    return CalDavCalendar{href, response.properties.value(davName(DAV, u"displayname")).text.trimmed(), syncCollection,
                          response.properties.value(davName(CALENDARSERVER, u"getctag")).text.trimmed()};
}

DavRequest propfindRequest(const QUrl &url, int depth, const QList<DavPropertyName> &properties)
{
    return {QByteArrayLiteral("PROPFIND"),
            url,
            propfindBody(properties),
            QByteArrayLiteral("application/xml; charset=utf-8"),
            {{QByteArrayLiteral("Depth"), QByteArray::number(depth)}}};
}
