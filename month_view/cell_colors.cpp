/*
 * Turns a day's designed fill into a toolkit colour number, that number into a Qt colour, and
 * picks the text colour to go on it.
 */
#include "month_view/cell_colors.h"

#include <algorithm>
#include <cmath>

namespace {

bool isSystemColor(TColor color)
{
    return (color & 0xFF000000) != 0;
}

double relativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        // Undoes the sRGB curve, because the weights below apply to linear light.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

const QColor darkHolidayRed(0xC0, 0x00, 0x00);
const QColor lightHolidayRed(0xFF, 0x8A, 0x8A);

} // namespace

QColor toQColor(TColor color, const QPalette &palette)
{
    switch (color) {
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clMenu:
        return palette.color(QPalette::Window);
    default:
        // Red is the low byte: clAqua, 0x00FFFF00, gives red 0, green 255 and blue 255.
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    }
}

QColor textColorOn(TColor fill, const QPalette &palette)
{
    return isSystemColor(fill) ? palette.color(QPalette::ButtonText) : QColor(Qt::black);
}

QColor holidayColorOn(TColor fill, const QPalette &palette)
{
    if (fill == clRed)
        return textColorOn(fill, palette);
    const QColor background = toQColor(fill, palette);
    // Compared against the colour actually painted, so the choice follows the palette for system
    // colours; a tie goes to the dark red.
    return contrastRatio(darkHolidayRed, background) >= contrastRatio(lightHolidayRed, background) ? darkHolidayRed
                                                                                                   : lightHolidayRed;
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter colour goes on top, so argument order does not matter; white and black give 1.05
    // / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TColor designedColor(DesignedFill fill)
{
    switch (fill) {
    case DesignedFill::Sunday:
        return clRed;
    case DesignedFill::Saturday:
        return clAqua;
    case DesignedFill::NoDay:
        return clMedGray;
    case DesignedFill::Weekday:
        break;
    }
    return clBtnFace;
}
