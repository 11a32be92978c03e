#pragma once

#include "calendar_rules/month_page.h"

#include <QRectF>
#include <QStringList>
#include <optional>

class ErrandStore;
class RepeatBook;
class QPagedPaintDevice;
class QPainter;

// A month on paper: the heading, the weekday row and the weeks of the page the main window shows that
// hold a day of the month (four to six rows, which share the page's height), in its designed fills
// whatever the screen's theme (the Sundays and Saturdays in light tints of their red and aqua, grey
// outside the month), each day with its number, its holiday's name, its 六曜 when they are shown, and
// its errand in as many lines of 8-point type as the cell holds, the last one ending in "…" when more
// is left. Its text reads back as printed (月, not the Kangxi radical ⽉ that shares its glyph).
struct PrintedMonth {
    MonthPage page;
    QStringList errands; // one per day of the month, the 1st first, its repeats after it; an empty text is none
    bool showsRokuyo = true;
};

// The month of `page`, with its errands from one read of the errand file, each day's repeats following
// its errand as further lines; nullopt for a page that shows no day.
std::optional<PrintedMonth> printedMonthOf(const MonthPage &page, const ErrandStore &errands, const RepeatBook &repeats,
                                           bool showsRokuyo);

// Prints the month on one page of `device`: a printer, a PDF writer. Returns false when the device
// cannot be painted on (a file that cannot be written, say); nothing is printed then.
bool printMonth(QPagedPaintDevice &device, const PrintedMonth &month);

// Draws the month into `page` (in the painter's coordinates, on a device with its own resolution).
void drawMonthPage(QPainter &painter, const QRectF &page, const PrintedMonth &month);
