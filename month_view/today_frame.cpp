#include "month_view/today_frame.h"

#include "app/clock.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TodayFrame::TodayFrame(const Clock &clock, const DayCells &cells, QWidget *window)
    : QObject(window), clock_(clock), cells_(cells), midnightTimer_(new QTimer(this))
{
    midnightTimer_->setObjectName(QStringLiteral("midnightTimer"));
    midnightTimer_->setSingleShot(true);
    connect(midnightTimer_, &QTimer::timeout, this, &TodayFrame::mark);
    window->installEventFilter(this);
}

void TodayFrame::mark()
{
    const QDate today = clock_.today();
    for (Panel *cell : cells_)
        cell->setToday(cell->shownDate() == today);
    midnightTimer_->start(int(msecsToNextMidnight(clock_.now())));
}

bool TodayFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && static_cast<QWidget *>(watched)->isActiveWindow())
        mark();
    return QObject::eventFilter(watched, event);
}
