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
    hide();
}

void MonthHeadingLabel::showMonthOf(const DayCells &cells)
{
    const QDate day = firstShownDay(cells);
    const QString heading = day.isValid() ? monthHeadingText(day.year(), day.month()) : QString();
    setText(heading);
    setAccessibleName(heading);
    setVisible(!heading.isEmpty());
}
