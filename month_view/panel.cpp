#include "month_view/panel.h"

#include "errand_file/errand_preview.h"
#include "foundation/text_conversions.h"
#include "month_view/errand_lines.h"
#include "repeat_rules/repeat_note.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

namespace {

constexpr auto todayNote = u"今日";
constexpr auto searchMatchNote = u"検索に一致";

// The holiday's name and the 六曜 are drawn this small, this far inside the edge: clear of today's
// frame and of the focus mark.
constexpr int smallTextPixels = 9;
constexpr int notesInset = 8;
// The errand's lines: the smallest size in which Japanese stays legible on a screen.
constexpr int errandTextPixels = 10;

// The window's face at one of the designed small sizes.
QFont smallFont(const QFont &windowFont, int pixels)
{
    QFont font = windowFont;
    font.setPixelSize(pixels);
    return font;
}

// A day cell is a button to assistive technology, with the press action a click has, and it takes
// the focus when a screen reader asks for it.
class DayCellAccessible : public QAccessibleWidget {
public:
    explicit DayCellAccessible(Panel *cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    // A cell that shows no day has nothing to open.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = static_cast<Panel *>(widget())->caption().isEmpty();
        return state;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<Panel *>(widget())->press();
        else if (actionName == setFocusAction() && widget()->focusPolicy() != Qt::NoFocus)
            widget()->setFocus(Qt::OtherFocusReason);
    }
};

QAccessibleInterface *dayCellAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Panel")) {
        auto *panel = static_cast<Panel *>(object);
        if (panel->isClickable())
            return new DayCellAccessible(panel);
    }
    return nullptr;
}

// Adds `change` to the number of DayCellAccessibility objects alive in the process and returns the
// new number. Needs the application object, which every window needs too.
int changeDayCellAccessibilityOwners(int change)
{
    constexpr char owners[] = "hibinowaDayCellAccessibilityOwners";
    QCoreApplication *application = QCoreApplication::instance();
    const int count = application->property(owners).toInt() + change;
    application->setProperty(owners, count);
    return count;
}

} // namespace

// The factory list is the process's, and two main windows may live in one process: the factory goes
// in with the first owner and out with the last. The owners are counted on the application object, as
// the library keeps no state of its own.
DayCellAccessibility::DayCellAccessibility()
{
    if (changeDayCellAccessibilityOwners(+1) == 1)
        QAccessible::installFactory(dayCellAccessibleFactory);
}

DayCellAccessibility::~DayCellAccessibility()
{
    if (changeDayCellAccessibilityOwners(-1) == 0)
        QAccessible::removeFactory(dayCellAccessibleFactory);
}

Panel::Panel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Panel::setCaption(const QString &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    updateFocusPolicy();
    update();
}

void Panel::setColor(TColor color)
{
    if (color_ == color)
        return;
    const bool matchChanged = (color_ == clYellow) != (color == clYellow);
    color_ = color;
    if (matchChanged)
        updateNotes();
    update();
}

void Panel::setClickable(bool clickable)
{
    clickable_ = clickable;
    updateFocusPolicy();
}

void Panel::setToday(bool today)
{
    if (today_ == today)
        return;
    today_ = today;
    updateNotes();
    update();
}

void Panel::setHolidayName(const QString &name)
{
    if (holidayName_ == name)
        return;
    holidayName_ = name;
    errandTextLines_.reset();
    updateNotes();
    update();
}

void Panel::setErrand(const QString &errand)
{
    if (errand_ == errand)
        return;
    errand_ = errand;
    errandTextLines_.reset();
    updateNotes();
    update();
}

void Panel::setRepeats(const QStringList &repeats)
{
    if (repeats_ == repeats)
        return;
    repeats_ = repeats;
    errandTextLines_.reset();
    updateNotes();
    update();
}

void Panel::setDisplaySize(const DisplaySize &size)
{
    size_ = size;
    errandTextLines_.reset();
    update();
}

void Panel::setShowsErrandText(bool shown)
{
    if (showsErrandText_ == shown)
        return;
    showsErrandText_ = shown;
    errandTextLines_.reset();
    update();
}

QRect Panel::errandTextArea() const
{
    const QRect area = rect();
    // The number is centred in the cell as the window's text is; digits have no descent, so its ink
    // ends on its baseline.
    const QFontMetrics number = fontMetrics();
    const int numberBaseline = area.top() + (area.height() - number.height()) / 2 + number.ascent();
    int bottom = area.bottom() - size_.px(8); // inside the focus mark, 6 pixels in, and its line
    if (!holidayName_.isEmpty())
        bottom = area.bottom() - size_.px(9) - QFontMetrics(smallFont(font(), size_.px(smallTextPixels))).ascent();
    return QRect(QPoint(area.left() + size_.px(notesInset), numberBaseline + size_.px(2)),
                 QPoint(area.right() - size_.px(notesInset), bottom));
}

QStringList Panel::errandTextLines() const
{
    if (!showsErrandText_ || !hasErrandMark())
        return {};
    if (!errandTextLines_) {
        const QFont font = smallFont(this->font(), size_.px(errandTextPixels));
        // A line takes the ink of a Japanese character and a pixel above it.
        const int room = errandTextArea().height() / (size_.px(errandTextPixels) + 1);
        // The repeats follow the day's own errand as further lines.
        const QString shown = (QStringList{errand_} + repeats_).join(QStringLiteral("\r\n"));
        errandTextLines_ = errandLines(shown, font, const_cast<Panel *>(this), errandTextArea().width(), room);
    }
    return *errandTextLines_;
}

void Panel::setLunisolarNote(const QString &rokuyo, const QString &description)
{
    if (rokuyo_ == rokuyo && lunisolarDescription_ == description)
        return;
    rokuyo_ = rokuyo;
    lunisolarDescription_ = description;
    updateNotes();
    update();
}

void Panel::clearDayNotes()
{
    setToday(false);
    setHolidayName(QString());
    setErrand(QString());
    setRepeats({});
    setLunisolarNote(QString(), QString());
}

void Panel::updateNotes()
{
    QStringList tip;
    if (!holidayName_.isEmpty())
        tip << holidayName_;
    if (!errand_.isEmpty())
        tip << errandPreview(errand_);
    for (const QString &repeat : repeats_)
        tip << withRepeatNote(errandPreview(repeat));
    const QString tipText = tip.join(QLatin1Char('\n'));
    setToolTip(Qt::mightBeRichText(tipText) ? Qt::convertFromPlainText(tipText) : tipText);

    QStringList description = tip;
    if (!lunisolarDescription_.isEmpty())
        description.insert(holidayName_.isEmpty() ? 0 : 1, lunisolarDescription_);
    if (today_)
        description.prepend(QString::fromUtf16(todayNote));
    if (color_ == clYellow)
        description << QString::fromUtf16(searchMatchNote);
    setAccessibleDescription(description.join(QLatin1Char('\n')));
}

void Panel::updateFocusPolicy()
{
    // Only a cell that shows a day is worth a tab stop.
    setFocusPolicy(clickable_ && !caption_.isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
}

void Panel::press()
{
    if (clickable_)
        emit clicked();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, toQColor(color_, palette()));

    // Raised edge: light on the top and left, shadow on the bottom and right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    const QColor ink = textColorOn(color_, palette());
    if (!caption_.isEmpty()) {
        painter.setPen(holidayName_.isEmpty() ? ink : holidayColorOn(color_, palette()));
        painter.drawText(area, Qt::AlignCenter, caption_);
        // Today's number is bold: drawn again one pixel to the right rather than in the bold face,
        // which would load a second Japanese font file for one number.
        if (today_)
            painter.drawText(area.translated(1, 0), Qt::AlignCenter, caption_);
    }
    paintSmallNotes(painter);
    const QStringList errandText = errandTextLines();
    paintErrandText(painter, errandText);
    if (today_) {
        const qreal inset = size_.px(3);
        painter.setPen(QPen(ink, size_.px(2)));
        painter.drawRect(QRectF(area).adjusted(inset, inset, -inset, -inset));
    }
    if (hasErrandMark() && errandText.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const qreal radius = 3.5 * size_.factor();
        painter.drawEllipse(QPointF(area.right() - size_.px(10), area.top() + size_.px(10)), radius, radius);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.drawRect(area.adjusted(size_.px(6), size_.px(6), -size_.px(6) - 1, -size_.px(6) - 1));
    }
}

void Panel::paintSmallNotes(QPainter &painter)
{
    if (holidayName_.isEmpty() && rokuyo_.isEmpty())
        return;
    const QRect area = rect();
    painter.save();
    painter.setFont(smallFont(font(), size_.px(smallTextPixels)));
    const QFontMetrics metrics = painter.fontMetrics();
    // Baselines where a Japanese character's ink stays between the focus mark's lines (6 pixels inside
    // the edge) and the number's ink: the 六曜 above the number, the holiday's name below it.
    const int rokuyoBaseline = area.top() + size_.px(17);
    const int nameBaseline = area.bottom() - size_.px(9);
    const int inset = size_.px(notesInset);
    if (!rokuyo_.isEmpty()) {
        painter.setPen(textColorOn(color_, palette()));
        painter.drawText(QPoint(area.left() + inset, rokuyoBaseline), rokuyo_);
    }
    if (!holidayName_.isEmpty()) {
        const int width = area.width() - 2 * inset;
        const QString shown = metrics.elidedText(holidayName_, Qt::ElideRight, width);
        painter.setPen(holidayColorOn(color_, palette()));
        const int left = area.left() + inset + (width - metrics.horizontalAdvance(shown)) / 2;
        painter.drawText(QPoint(left, nameBaseline), shown);
    }
    painter.restore();
}

void Panel::paintErrandText(QPainter &painter, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    painter.save();
    const int pixels = size_.px(errandTextPixels);
    painter.setFont(smallFont(font(), pixels));
    painter.setPen(textColorOn(color_, palette()));
    const QRect area = errandTextArea();
    // Each baseline under the ink of the line's characters, which reach about 0.88 of the size above it.
    int baseline = area.top() + qRound(pixels * 0.88);
    for (const QString &line : lines) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += pixels + 1;
    }
    painter.restore();
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
    QWidget::mouseReleaseEvent(event);
}

void Panel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (clickable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        press();
        return;
    }
    if (clickable_ && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        emit arrowKeyPressed(key);
        return;
    }
    QWidget::keyPressEvent(event);
}
