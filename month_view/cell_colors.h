#pragma once

#include "calendar_rules/month_page.h"

#include <QColor>
#include <QPalette>
#include <QtGlobal>

// Colours as the window toolkit stores them: 0x00BBGGRR, or a system colour with the top byte set.
using TColor = quint32;

inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clMenu = 0xFF000004;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clAqua = 0x00FFFF00;
inline constexpr TColor clMedGray = 0x00A4A0A0;
inline constexpr TColor clYellow = 0x0000FFFF;

// The colour a designed fill is painted in, on the grid and on paper alike.
TColor designedColor(DesignedFill fill);

// The colour to paint: system colours come from the palette, the others from their RGB value.
QColor toQColor(TColor color, const QPalette &palette);

// The colour of text (a day number, a header, the marks) drawn on a fill. The designed fills are
// the same bright colours under any theme, so their text is black; text on a system colour follows
// the palette, as the rest of the window does.
QColor textColorOn(TColor fill, const QPalette &palette);

// The red of a holiday's day number on a fill: dark on bright fills, light on a dark theme's face
// colour, readable at 4.5:1 or better on each. A Sunday's red fill keeps the ordinary text colour.
QColor holidayColorOn(TColor fill, const QPalette &palette);

// The contrast ratio of two colours as the accessibility guidelines define it, 1 to 21.
double contrastRatio(const QColor &first, const QColor &second);
