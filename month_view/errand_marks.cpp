#include "month_view/errand_marks.h"

#include "errand_file/errand_store.h"

#include <QEvent>
#include <QWidget>
#include <utility>


ErrandMarks::ErrandMarks(const ErrandStore &errands, const DayCells &cells, QObject *parent)
    : QObject(parent), errands_(errands), cells_(cells)
{
}

void ErrandMarks::show()
{
    if (waitingFor_) {
        wanted_ = true;
        return;
    }
    QList<Panel *> days;
    QStringList sections;
    for (Panel *cell : cells_) {
        if (cell->caption().isEmpty()) {
            cell->setErrand(QString());
        } else {
            days.append(cell);
            sections.append(cell->tagSection());
        }
    }
    const QStringList stored = errands_.errandsOf(sections);
    for (qsizetype i = 0; i < days.size(); ++i)
        days[i]->setErrand(stored[i]);
}

void ErrandMarks::showSaved(const QString &section, const QString &errand)
{
    for (Panel *cell : cells_)
        if (!cell->caption().isEmpty() && cell->tagSection() == section)
            cell->setErrand(errand);
}

void ErrandMarks::waitForFirstFrameOf(QWidget *window)
{
    waitingFor_ = window;
    window->installEventFilter(this);
}

bool ErrandMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == waitingFor_ && event->type() == QEvent::Paint) {
        waitingFor_->removeEventFilter(this);
        waitingFor_ = nullptr;
        // Queued behind the painting of this frame, which reaches the screen before it runs.
        if (std::exchange(wanted_, false))
            QMetaObject::invokeMethod(this, &ErrandMarks::show, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
