/*
 * Keeps text, accessible name and visibility in step with the page given to showMonthOf().
 */
#include "month_view/month_heading_label.h"

#include "calendar_rules/month_heading.h"

MonthHeadingLabel::MonthHeadingLabel(const QRect &geometry, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("monthHeading"));
    QFont larger = font();
    larger.setPixelSize(18);
    setFont(larger);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setGeometry(geometry);
    // Hidden until showMonthOf() is given a page with a month.
    hide();
}

void MonthHeadingLabel::showMonthOf(const MonthPage &page)
{
    // An empty page is never asked for its year and month; the empty text then hides the label.
    const QString heading = page.isEmpty() ? QString() : monthHeadingText(page.year(), page.month());
    setText(heading);
    setAccessibleName(heading);
    setVisible(!heading.isEmpty());
}
