#include "month_view/errand_marks.h"

#include "errand_file/errand_store.h"


ErrandMarks::ErrandMarks(const ErrandStore &errands, const DayCells &cells, QObject *parent)
    : QObject(parent), errands_(errands), cells_(cells)
{
}

void ErrandMarks::show()
{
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
