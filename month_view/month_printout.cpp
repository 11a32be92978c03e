#include "month_view/month_printout.h"

#include "calendar_rules/day_key.h"
#include "month_view/cell_colors.h"
#include "month_view/errand_lines.h"

#include "calendar_rules/lunisolar_calendar.h"
#include "calendar_rules/month_heading.h"
#include "calendar_rules/national_holidays.h"
#include "errand_file/errand_store.h"
#include "foundation/regional_settings.h"
#include "ui_common/form_building.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// Paper is white whatever the screen's theme: the weekday face is the classic light button face.
QPalette paperPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::ButtonText, Qt::black);
    return palette;
}

QFont printFont(qreal points)
{
    QFont font = designFont(12);
    font.setPointSizeF(points);
    return font;
}

void drawDay(QPainter &painter, const QRectF &cell, TColor fill, const QDate &day, const QString &holiday,
             const QString &rokuyo, const QString &errand)
{
    const QPalette palette = paperPalette();
    const qreal pad = cell.height() * 0.04;
    const QRectF inner = cell.adjusted(pad * 1.5, pad, -pad * 1.5, -pad);

    painter.setFont(printFont(12));
    QFontMetricsF metrics = painter.fontMetrics();
    painter.setPen(holiday.isEmpty() ? textColorOn(fill, palette) : holidayColorOn(fill, palette));
    const QString number = QString::number(day.day());
    const qreal numberBaseline = inner.top() + metrics.ascent();
    painter.drawText(QPointF(inner.left(), numberBaseline), number);
    qreal top = inner.top() + metrics.height();
    const qreal numberWidth = metrics.horizontalAdvance(number);

    painter.setFont(printFont(7));
    metrics = painter.fontMetrics();
    if (!rokuyo.isEmpty()) {
        painter.setPen(textColorOn(fill, palette));
        painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), metrics.height()),
                         Qt::AlignRight | Qt::AlignTop, rokuyo);
    }
    if (!holiday.isEmpty()) {
        painter.setPen(holidayColorOn(fill, palette));
        // Beside the number where it fits, else on a line of its own.
        const qreal besideLeft = inner.left() + numberWidth + metrics.averageCharWidth();
        const qreal rokuyoWidth = rokuyo.isEmpty() ? 0 : metrics.horizontalAdvance(rokuyo) + metrics.averageCharWidth();
        if (metrics.horizontalAdvance(holiday) <= inner.right() - besideLeft - rokuyoWidth) {
            painter.drawText(QPointF(besideLeft, numberBaseline), holiday);
        } else {
            painter.drawText(QPointF(inner.left(), top + metrics.ascent()),
                             metrics.elidedText(holiday, Qt::ElideRight, inner.width()));
            top += metrics.height();
        }
    }

    painter.setPen(textColorOn(fill, palette));
    const int room = int((inner.bottom() - top) / metrics.height());
    for (const QString &line : errandLines(errand, painter.font(), painter.device(), inner.width(), room)) {
        painter.drawText(QPointF(inner.left(), top + metrics.ascent()), line);
        top += metrics.height();
    }
}

} // namespace

std::optional<PrintedMonth> printedMonthOf(const MonthPage &page, const ErrandStore &errands, bool showsRokuyo)
{
    if (page.isEmpty())
        return std::nullopt;
    QStringList sections;
    for (const QDate &day : page.days())
        sections << dayKey(day);
    return PrintedMonth{.page = page, .errands = errands.errandsOf(sections), .showsRokuyo = showsRokuyo};
}

bool printMonth(QPagedPaintDevice &device, const PrintedMonth &month)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    drawMonthPage(painter, QRectF(0, 0, device.width(), device.height()), month);
    return painter.end();
}

void drawMonthPage(QPainter &painter, const QRectF &page, const PrintedMonth &month)
{
    painter.save();
    const QPalette palette = paperPalette();
    const MonthPage &shown = month.page;
    const QDate first = shown.firstDay();
    const QList<NationalHoliday> holidays = nationalHolidaysOfMonth(shown.year(), shown.month());
    const QList<std::optional<LunisolarDate>> lunisolar =
        month.showsRokuyo ? lunisolarDates(first, first.daysInMonth()) : QList<std::optional<LunisolarDate>>();

    const qreal headingHeight = page.height() * 0.08;
    const qreal weekdayHeight = page.height() * 0.045;
    const qreal cellWidth = page.width() / 7;
    const qreal cellHeight = (page.height() - headingHeight - weekdayHeight) / 6;

    painter.setPen(Qt::black);
    painter.setFont(printFont(18));
    painter.drawText(QRectF(page.left(), page.top(), page.width(), headingHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     monthHeadingText(shown.year(), shown.month()));

    const QPen edge(QColor(0x60, 0x60, 0x60), page.width() / 2000);
    painter.setFont(printFont(10));
    for (int column = 0; column < 7; ++column) {
        const QRectF header(page.left() + column * cellWidth, page.top() + headingHeight, cellWidth, weekdayHeight);
        const TColor fill = designedColor(MonthPage::fillOfColumn(column));
        painter.fillRect(header, toQColor(fill, palette));
        painter.setPen(edge);
        painter.drawRect(header);
        painter.setPen(textColorOn(fill, palette));
        painter.drawText(header, Qt::AlignCenter, RegionalSettings::shortDayName(column));
    }

    for (int index = 0; index < 42; ++index) {
        const int column = index % 7;
        const QRectF cell(page.left() + column * cellWidth,
                          page.top() + headingHeight + weekdayHeight + (index / 7) * cellHeight, cellWidth, cellHeight);
        const TColor fill = designedColor(shown.fillAt(index));
        painter.fillRect(cell, toQColor(fill, palette));
        painter.setPen(edge);
        painter.drawRect(cell);
        const QDate day = shown.dateAt(index);
        if (!day.isValid())
            continue;
        const qsizetype dayIndex = first.daysTo(day); // 0 for the 1st
        const auto holiday = std::find_if(holidays.begin(), holidays.end(),
                                          [&](const NationalHoliday &entry) { return entry.date == day; });
        const bool hasLunisolar = dayIndex < lunisolar.size() && lunisolar[dayIndex];
        drawDay(painter, cell, fill, day, holiday == holidays.end() ? QString() : holiday->name,
                hasLunisolar ? rokuyoName(*lunisolar[dayIndex]) : QString(), month.errands.value(dayIndex));
    }
    painter.restore();
}
