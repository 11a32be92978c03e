/*
 * Reads WebDAV XML in one forward pass with QXmlStreamReader. readMultistatus walks the root's
 * children and hands each response down to readResponse, readPropstat and readProperty, all moving
 * the same reader. Each helper is entered on a start element and must leave the reader at that
 * element's end, or its caller would lose its place among the siblings. Errors are not checked
 * along the way: the loops simply stop, and the public functions ask the reader at the end.
 */
#include "caldav/internal/multistatus.h"

#include <QXmlStreamReader>

namespace {

bool isElement(const QXmlStreamReader &xml, QStringView namespaceUri, QStringView localName)
{
    return xml.namespaceUri() == namespaceUri && xml.name() == localName;
}

QString nameOf(const QXmlStreamReader &xml)
{
    return davName(xml.namespaceUri(), xml.name());
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when there is no number.
int statusCode(const QString &statusLine)
{
    const QStringList words = statusLine.simplified().split(u' ');
    return words.size() >= 2 ? words[1].toInt() : 0;
}

// Reads the property the reader stands at the start of, up to its end.
DavProperty readProperty(QXmlStreamReader &xml)
{
    DavProperty property;
    // Counts the open elements, the property itself included. For a resourcetype holding
    // collection and calendar it goes 1, 2, 1, 2, 1, 0, and the loop ends on the property's own
    // end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            property.elements.insert(nameOf(xml));
            if (isElement(xml, DAV, u"href")) {
                // Read to the href's end: the depth stays as it was.
                property.hrefs << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                break;
            }
            if (isElement(xml, CALDAV, u"comp"))
                property.componentNames << xml.attributes().value(QLatin1StringView("name")).toString();
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Appended, since the reader may deliver one text in several pieces. The text of an
            // href is not among them: readElementText has consumed it.
            property.text += xml.text();
            break;
        default:
            break;
        }
    }
    return property;
}

void readPropstat(QXmlStreamReader &xml, DavResponse &response)
{
    // Held back until the whole propstat is read, because the status that decides whether they
    // count usually follows the prop element.
    QHash<QString, DavProperty> properties;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (isElement(xml, DAV, u"prop")) {
            while (xml.readNextStartElement()) {
                // Taken before readProperty moves the reader on; as arguments of one call, the two
                // could be evaluated in either order.
                const QString name = nameOf(xml);
                properties.insert(name, readProperty(xml));
            }
        } else if (isElement(xml, DAV, u"status")) {
            status = statusCode(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else {
            xml.skipCurrentElement();
        }
    }
    // A response with getetag under 200 and getctag under 404 keeps only getetag. A propstat
    // without a readable status stays at 0 and adds nothing.
    if (status >= 200 && status < 300)
        response.properties.insert(properties);
}

DavResponse readResponse(QXmlStreamReader &xml)
{
    DavResponse response;
    while (xml.readNextStartElement()) {
        if (isElement(xml, DAV, u"href"))
            response.href = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (isElement(xml, DAV, u"status"))
            response.status = statusCode(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (isElement(xml, DAV, u"propstat"))
            readPropstat(xml, response);
        else
            xml.skipCurrentElement();
    }
    return response;
}

CalDavFailure brokenAt(const QXmlStreamReader &xml)
{
    return CalDavFailure::brokenResponse(u"XML の %1 行目"_qs.arg(xml.lineNumber()));
}

} // namespace

CalDavResult<Multistatus> readMultistatus(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement())
        return xml.hasError() ? brokenAt(xml) : CalDavFailure::brokenResponse(QString());
    if (!isElement(xml, DAV, u"multistatus"))
        return CalDavFailure::brokenResponse(QString());
    Multistatus multistatus;
    while (xml.readNextStartElement()) {
        if (isElement(xml, DAV, u"response"))
            multistatus.responses << readResponse(xml);
        else if (isElement(xml, DAV, u"sync-token"))
            multistatus.syncToken = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    // Read to the end, so that a document broken after the multistatus is broken too.
    while (!xml.atEnd())
        xml.readNext();
    // The loops above also stop at an XML error, so without this check a truncated answer would
    // pass for a complete, shorter list.
    if (xml.hasError())
        return brokenAt(xml);
    return multistatus;
}

QSet<QString> davErrorConditions(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    QSet<QString> conditions;
    if (!xml.readNextStartElement() || !isElement(xml, DAV, u"error"))
        return conditions;
    while (xml.readNextStartElement()) {
        // Only the error's direct children are conditions; what is inside them is skipped. A
        // valid-sync-token element gives "DAV:|valid-sync-token".
        conditions.insert(nameOf(xml));
        xml.skipCurrentElement();
    }
    // Conditions read before an XML error are dropped as well.
    return xml.hasError() ? QSet<QString>() : conditions;
}
