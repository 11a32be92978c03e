#pragma once

#include "caldav/caldav_result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A WebDAV multistatus answer (RFC 4918) read into plain values, whatever prefixes the server chose:
// properties are keyed by their namespace and local name, davName(DAV, "getetag").

inline constexpr QStringView DAV = u"DAV:";
inline constexpr QStringView CALDAV = u"urn:ietf:params:xml:ns:caldav";
inline constexpr QStringView CALENDARSERVER = u"http://calendarserver.org/ns/";

inline QString davName(QStringView namespaceUri, QStringView localName)
{
    return namespaceUri.toString() + u'|' + localName.toString();
}

// One property's content, in the few shapes CalDAV uses.
struct DavProperty {
    QString text;               // all character data inside (an ETag, a display name, calendar-data)
    QStringList hrefs;          // the DAV:href elements inside (a principal, a home set)
    QSet<QString> elements;     // every element inside, by davName (resourcetype, supported-report-set)
    QStringList componentNames; // the name of each CALDAV:comp inside (supported-calendar-component-set)
};

struct DavResponse {
    QString href;   // as the server wrote it; resolve it against the request's URL
    int status = 0; // the response's own status (a removed member in sync-collection: 404), 0 if none
    QHash<QString, DavProperty> properties; // those the server gave (propstat 2xx); not the 404 ones
};

struct Multistatus {
    QList<DavResponse> responses;
    QString syncToken; // the multistatus's own DAV:sync-token (sync-collection), empty otherwise
};

// Reads `body`; a BrokenResponse failure, naming the line, when it is not well-formed XML or not a
// DAV:multistatus.
CalDavResult<Multistatus> readMultistatus(const QByteArray &body);

// The precondition and postcondition elements of a DAV:error body (RFC 4918 16), by davName; empty
// when the body is no such document.
QSet<QString> davErrorConditions(const QByteArray &body);
