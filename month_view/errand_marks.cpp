#include "month_view/errand_marks.h"

#include "app/text_conversions.h"
#include "errand_file/errand_store.h"


namespace {

// The section name as the day editor writes it, so errands of years below 1000 are found.
QString sectionOf(const Panel &cell)
{
    return Format("%08d", cell.Tag);
}

} // namespace

void showErrandMarks(const ErrandStore &errands, const DayCells &cells)
{
    QList<Panel *> days;
    QStringList sections;
    for (Panel *cell : cells) {
        if (cell->caption().isEmpty()) {
            cell->setErrand(QString());
        } else {
            days.append(cell);
            sections.append(sectionOf(*cell));
        }
    }
    const QStringList stored = errands.errandsOf(sections);
    for (qsizetype i = 0; i < days.size(); ++i)
        days[i]->setErrand(stored[i]);
}

ErrandMarks::ErrandMarks(const ErrandStore &errands, const DayCells &cells, QObject *parent)
    : QObject(parent), errands_(errands), cells_(cells)
{
}

void ErrandMarks::show()
{
    showErrandMarks(errands_, cells_);
}

void ErrandMarks::showSaved(const QString &section, const QString &errand)
{
    for (Panel *cell : cells_)
        if (!cell->caption().isEmpty() && sectionOf(*cell) == section)
            cell->setErrand(errand);
}
