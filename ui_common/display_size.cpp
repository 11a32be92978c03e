/*
 * Scales lengths, rectangles, fonts and whole widget trees by one percentage, which the
 * constructor checks against the choices. Pixel lengths go through px(), so they round alike.
 * applyTo() needs the controls already built, and both it and applyToApplicationFont() scale what
 * they find, so run each only once: a second pass at 150 % would turn 100 pixels into 225.
 */
#include "ui_common/display_size.h"

#include "foundation/user_settings.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace {

constexpr auto displaySizeKey = u"Display/SizePercent";

// Fixed lengths are those a widget's minimum and maximum agree on.
bool isFixed(int minimum, int maximum)
{
    return minimum == maximum && maximum > 0 && maximum < QWIDGETSIZE_MAX;
}

} // namespace

DisplaySize::DisplaySize(int percent)
    : percent_(std::find(choices.begin(), choices.end(), percent) != choices.end() ? percent : 100)
{
}

DisplaySize DisplaySize::chosenIn(const UserSettings &settings)
{
    return DisplaySize(settings.value(QString::fromUtf16(displaySizeKey), 100).toInt());
}

void DisplaySize::rememberIn(UserSettings &settings) const
{
    settings.setValue(QString::fromUtf16(displaySizeKey), percent_);
}

int DisplaySize::px(int designed) const
{
    return qRound(designed * factor());
}

QRect DisplaySize::rect(const QRect &designed) const
{
    // The edges are scaled, not the sizes, so that rounding never opens or closes a gap.
    const int left = px(designed.x());
    const int top = px(designed.y());
    // At 125 %, x 2 and width 2 give edges 3 and 5, so width 2; px(2) alone would give 3 and
    // overlap a neighbour at 4.
    return QRect(left, top, px(designed.x() + designed.width()) - left, px(designed.y() + designed.height()) - top);
}

bool DisplaySize::fitsIn(const QSize &designed, const QSize &room) const
{
    return px(designed.width()) <= room.width() && px(designed.height()) <= room.height();
}

QFont DisplaySize::font(const QFont &designed) const
{
    QFont grown = designed;
    // A font set in points reports a pixel size of -1.
    if (grown.pixelSize() > 0)
        grown.setPixelSize(px(grown.pixelSize()));
    else
        grown.setPointSizeF(grown.pointSizeF() * factor());
    return grown;
}

void DisplaySize::applyTo(QWidget *window) const
{
    if (isDesigned())
        return;
    const auto grow = [this](QWidget *widget) {
        // A widget without a font of its own inherits its parent's, perhaps already grown; scaling
        // that would grow it twice.
        if (widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(font(widget->font()));
        if (isFixed(widget->minimumWidth(), widget->maximumWidth()))
            widget->setFixedWidth(px(widget->minimumWidth()));
        if (isFixed(widget->minimumHeight(), widget->maximumHeight()))
            widget->setFixedHeight(px(widget->minimumHeight()));
    };
    const bool fixed = isFixed(window->minimumWidth(), window->maximumWidth());
    // Taken before grow(), whose setFixedHeight() may already resize the window.
    const QSize designed = window->size();
    grow(window);
    if (!fixed)
        window->resize(px(designed.width()), px(designed.height()));
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window)
            continue;
        grow(widget);
        const QLayout *layout = widget->parentWidget()->layout();
        if (layout && layout->indexOf(widget) >= 0)
            continue;
        // A fixed side was grown above and is scaled again here, but setGeometry() keeps to the
        // fixed size: at 150 %, 100 became 150, and the 225 asked for is cut back to 150.
        QRect place = rect(widget->geometry());
        // Text does not grow quite in proportion: a caption keeps its place and grows rather than being
        // cut, as at the designed size.
        if (qobject_cast<QLabel *>(widget))
            place.setWidth(std::max(place.width(), widget->sizeHint().width()));
        widget->setGeometry(place);
    }
}

void DisplaySize::applyToApplicationFont() const
{
    if (!isDesigned())
        QApplication::setFont(font(QApplication::font()));
}
