#pragma once

#include "calendar_rules/month_page.h"

#include <QLabel>

// The heading above the grid: the month the grid shows, as monthHeadingText() writes it
// (「2026年12月　令和8年」), in the palette's text colour. It follows the page the grid shows, not the
// fields, which 前月 and 次月 step ahead of the grid; while the grid shows no day it is empty and hidden. A screen
// reader hears the heading as the label's name.
class MonthHeadingLabel : public QLabel {
    Q_OBJECT
public:
    MonthHeadingLabel(const QRect &geometry, QWidget *parent);

    // Shows the month of the page, or nothing for a page that shows no day.
    void showMonthOf(const MonthPage &page);
};
