#include "month_view/month_printout.h"

#include "calendar_rules/day_key.h"
#include "month_view/cell_colors.h"
#include "month_view/errand_lines.h"

#include "calendar_rules/lunisolar_calendar.h"
#include "calendar_rules/month_heading.h"
#include "calendar_rules/national_holidays.h"
#include "errand_file/errand_store.h"
#include "foundation/regional_settings.h"
#include "repeat_rules/repeat_book.h"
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

// The sizes of the printed text, in points.
constexpr qreal headingPoints = 18;
constexpr qreal weekdayPoints = 10;
constexpr qreal dayNumberPoints = 12;
constexpr qreal markPoints = 7; // a holiday's name, the 六曜
constexpr qreal errandPoints = 8;

// The window's faces, with IPA P Gothic (Debian: fonts-ipafont-gothic) for the Japanese before the
// window's Noto Sans CJK JP, which stays behind it for what it lacks. The printout's text is to be
// searched and copied: Qt's PDF writer names each glyph by the lowest code point the font maps to it,
// and Noto gives the Kangxi radicals (⽉ U+2F49, ⼤ U+2F24, ⽇ U+2F47) the glyphs of the ideographs,
// so its 月 and 大安 would read back as ⽉ and ⼤安. IPA P Gothic maps no radicals.
QFont printFont(qreal points)
{
    QFont font = designFont(12);
    QStringList families = font.families();
    families.insert(families.size() - 1, QStringLiteral("IPAPGothic"));
    font.setFamilies(families);
    font.setPointSizeF(points);
    return font;
}

// On paper the weekend's red and aqua are light tints, a quarter of the colour on white, which print
// without soaking the page or hiding the text; the other fills print as the window paints them.
QColor paperColor(DesignedFill fill, const QPalette &palette)
{
    const QColor color = toQColor(designedColor(fill), palette);
    if (fill != DesignedFill::Sunday && fill != DesignedFill::Saturday)
        return color;
    const auto tint = [](int channel) { return 255 - (255 - channel) / 4; };
    return QColor(tint(color.red()), tint(color.green()), tint(color.blue()));
}

// The weeks that hold a day of the month: four to six.
int weeksOf(const MonthPage &page)
{
    return *page.cellOf(page.lastDay()) / 7 + 1;
}

void drawDay(QPainter &painter, const QRectF &cell, TColor fill, const QDate &day, const QString &holiday,
             const QString &rokuyo, const QString &errand)
{
    const QPalette palette = paperPalette();
    const qreal pad = cell.height() * 0.04;
    const QRectF inner = cell.adjusted(pad * 1.5, pad, -pad * 1.5, -pad);

    painter.setFont(printFont(dayNumberPoints));
    QFontMetricsF metrics = painter.fontMetrics();
    painter.setPen(holiday.isEmpty() ? textColorOn(fill, palette) : holidayColorOn(fill, palette));
    const QString number = QString::number(day.day());
    const qreal numberBaseline = inner.top() + metrics.ascent();
    painter.drawText(QPointF(inner.left(), numberBaseline), number);
    qreal top = inner.top() + metrics.height();
    const qreal numberWidth = metrics.horizontalAdvance(number);

    painter.setFont(printFont(markPoints));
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

    painter.setFont(printFont(errandPoints));
    metrics = painter.fontMetrics();
    painter.setPen(textColorOn(fill, palette));
    const int room = int((inner.bottom() - top) / metrics.height());
    for (const QString &line : errandLines(errand, painter.font(), painter.device(), inner.width(), room)) {
        painter.drawText(QPointF(inner.left(), top + metrics.ascent()), line);
        top += metrics.height();
    }
}

} // namespace

std::optional<PrintedMonth> printedMonthOf(const MonthPage &page, const ErrandStore &errands, const RepeatBook &repeats,
                                           bool showsRokuyo)
{
    if (page.isEmpty())
        return std::nullopt;
    QStringList sections;
    for (const QDate &day : page.days())
        sections << dayKey(day);
    QStringList texts = errands.errandsOf(sections);
    const QList<QList<RepeatOnDay>> repeatsOfDays = repeats.onDays(page.firstDay(), int(sections.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (const RepeatOnDay &repeat : repeatsOfDays[i])
            texts[i] += (texts[i].isEmpty() ? QString() : QStringLiteral("\r\n")) + repeat.text;
    return PrintedMonth{.page = page, .errands = texts, .showsRokuyo = showsRokuyo};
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
    const int weeks = weeksOf(shown);
    const qreal cellWidth = page.width() / 7;
    const qreal cellHeight = (page.height() - headingHeight - weekdayHeight) / weeks;

    painter.setPen(Qt::black);
    painter.setFont(printFont(headingPoints));
    painter.drawText(QRectF(page.left(), page.top(), page.width(), headingHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     monthHeadingText(shown.year(), shown.month()));

    const QPen edge(QColor(0x60, 0x60, 0x60), page.width() / 2000);
    painter.setFont(printFont(weekdayPoints));
    for (int column = 0; column < 7; ++column) {
        const QRectF header(page.left() + column * cellWidth, page.top() + headingHeight, cellWidth, weekdayHeight);
        const DesignedFill designed = MonthPage::fillOfColumn(column);
        const TColor fill = designedColor(designed);
        painter.fillRect(header, paperColor(designed, palette));
        painter.setPen(edge);
        painter.drawRect(header);
        painter.setPen(textColorOn(fill, palette));
        painter.drawText(header, Qt::AlignCenter, RegionalSettings::shortDayName(column));
    }

    for (int index = 0; index < weeks * 7; ++index) {
        const int column = index % 7;
        const QRectF cell(page.left() + column * cellWidth,
                          page.top() + headingHeight + weekdayHeight + (index / 7) * cellHeight, cellWidth, cellHeight);
        const DesignedFill designed = shown.fillAt(index);
        const TColor fill = designedColor(designed);
        painter.fillRect(cell, paperColor(designed, palette));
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
