/*
 * Writes the request bodies with QXmlStreamWriter, each into a byte array of its own, with no
 * state shared between calls. Each body opens its root through startDocument, adds its content by
 * namespace URI, and relies on writeEndDocument to close whatever is still open.
 */
#include "caldav/internal/dav_request_bodies.h"

#include "caldav/internal/multistatus.h"

#include <QXmlStreamWriter>

namespace {

// Writes the document's root with the namespaces every body may use, declared once.
void startDocument(QXmlStreamWriter &xml, QStringView rootNamespace, const QString &rootName)
{
    xml.writeStartDocument();
    // Declared before the root is started, the namespaces attach to the root; elements written
    // later by URI then pick up these prefixes instead of declaring their own.
    xml.writeNamespace(DAV.toString(), u"D"_qs);
    xml.writeNamespace(CALDAV.toString(), u"C"_qs);
    xml.writeNamespace(CALENDARSERVER.toString(), u"CS"_qs);
    xml.writeStartElement(rootNamespace.toString(), rootName);
}

void writeProp(QXmlStreamWriter &xml, const QList<DavPropertyName> &properties)
{
    xml.writeStartElement(DAV.toString(), u"prop"_qs);
    for (const auto &[namespaceUri, localName] : properties)
        xml.writeEmptyElement(namespaceUri.toString(), localName.toString());
    xml.writeEndElement();
}

} // namespace

QByteArray propfindBody(const QList<DavPropertyName> &properties)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startDocument(xml, DAV, u"propfind"_qs);
    writeProp(xml, properties);
    xml.writeEndDocument();
    return body;
}

QByteArray syncCollectionBody(const QString &token)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startDocument(xml, DAV, u"sync-collection"_qs);
    xml.writeTextElement(DAV.toString(), u"sync-token"_qs, token);
    xml.writeTextElement(DAV.toString(), u"sync-level"_qs, u"1"_qs);
    writeProp(xml, {{DAV, u"getetag"}});
    xml.writeEndDocument();
    return body;
}

QByteArray calendarMultigetBody(const QList<QUrl> &hrefs)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startDocument(xml, CALDAV, u"calendar-multiget"_qs);
    writeProp(xml, {{DAV, u"getetag"}, {CALDAV, u"calendar-data"}});
    for (const QUrl &href : hrefs)
        xml.writeTextElement(DAV.toString(), u"href"_qs, href.path(QUrl::FullyEncoded));
    xml.writeEndDocument();
    return body;
}

QByteArray mkcalendarBody(const QString &displayName)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startDocument(xml, CALDAV, u"mkcalendar"_qs);
    xml.writeStartElement(DAV.toString(), u"set"_qs);
    xml.writeStartElement(DAV.toString(), u"prop"_qs);
    xml.writeTextElement(DAV.toString(), u"displayname"_qs, displayName);
    xml.writeStartElement(CALDAV.toString(), u"supported-calendar-component-set"_qs);
    xml.writeEmptyElement(CALDAV.toString(), u"comp"_qs);
    // The attribute has to follow writeEmptyElement directly, while the comp tag is still open to
    // attributes.
    xml.writeAttribute(u"name"_qs, u"VEVENT"_qs);
    // Closes the four elements still open: the component set, prop, set and the root.
    xml.writeEndDocument();
    return body;
}
