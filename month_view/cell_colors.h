#pragma once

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

// The colour to paint: system colours come from the palette, the others from their RGB value.
QColor toQColor(TColor color, const QPalette &palette);
