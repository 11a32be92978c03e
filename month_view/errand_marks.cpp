#include "month_view/errand_marks.h"

#include "app/text_conversions.h"
#include "errand_file/errand_store.h"

void showErrandMarks(const ErrandStore &errands, const DayCells &cells)
{
    QList<Panel *> days;
    QStringList sections;
    for (Panel *cell : cells) {
        if (cell->caption().isEmpty()) {
            cell->setErrand(QString());
        } else {
            days.append(cell);
            // The section name as the day editor writes it, so errands of years below 1000 are found.
            sections.append(Format("%08d", cell->Tag));
        }
    }
    const QStringList stored = errands.errandsOf(sections);
    for (qsizetype i = 0; i < days.size(); ++i)
        days[i]->setErrand(stored[i]);
}
