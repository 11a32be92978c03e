#pragma once

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <libical/ical.h>
#include <memory>

// What the export and the server sync both hand libical and take from it.

struct IcalComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
// A component (and all it holds) freed with its owner.
using IcalComponent = std::unique_ptr<icalcomponent, IcalComponentFree>;

// A DATE value (DTSTART;VALUE=DATE and the like).
icaltimetype icalDateOf(QDate day);

// The component as iCalendar text: folded lines, escaped text, CR LF.
QByteArray icalTextOf(icalcomponent *component);

// An errand's lines as an event keeps them: control characters other than the tab left out (RFC 5545
// forbids them; a NUL would also end the C string libical is handed), CR LF and a lone CR each a line
// break. The first line is the event's SUMMARY, the lines after it its DESCRIPTION.
QStringList icalErrandLines(const QString &errand);
