/*
 * Fills the cells from two sources, the errand store and the repeat book, both asked for the
 * page's days in order and matched to cells by the day's distance from the first. show() rewrites
 * every cell, while showSaved() touches one cell's errand and leaves its repeats. Page and cells
 * are held by reference, so they must outlive this object, and a page change appears only after
 * show() is called again.
 */
#include "month_view/errand_marks.h"

#include "calendar_rules/day_key.h"
#include "errand_file/errand_store.h"
#include "month_view/view_preferences.h"
#include "repeat_rules/repeat_book.h"
#include "ui_common/first_frame.h"

#include <QWidget>
#include <utility>

ErrandMarks::ErrandMarks(const ErrandStore &errands, const RepeatBook &repeats, ViewPreferences &preferences,
                         const MonthPage &page, const DayCells &cells, QObject *parent)
    : QObject(parent), errands_(errands), repeats_(repeats), preferences_(preferences), page_(page), cells_(cells)
{
    const bool shown = isTextShown();
    for (Panel *cell : cells_)
        cell->setShowsErrandText(shown);
}

bool ErrandMarks::isTextShown() const
{
    return preferences_.showsErrandText();
}

void ErrandMarks::setTextShown(bool shown)
{
    preferences_.setShowsErrandText(shown);
    for (Panel *cell : cells_)
        cell->setShowsErrandText(shown);
}

void ErrandMarks::show()
{
    // Several calls made while waiting end in a single read later.
    if (waiting_) {
        wanted_ = true;
        return;
    }
    // Cells still hold the marks of the page before, so they are cleared rather than left alone.
    if (page_.isEmpty()) {
        for (Panel *cell : cells_) {
            cell->setErrand(QString());
            cell->setRepeats({});
        }
        return;
    }
    QStringList sections;
    for (const QDate &day : page_.days())
        sections.append(dayKey(day));
    const QStringList stored = errands_.errandsOf(sections);
    const QList<QList<RepeatOnDay>> repeats = repeats_.onDays(page_.firstDay(), int(sections.size()));
    for (int index = 0; index < MonthPage::cellCount; ++index) {
        const QDate day = page_.dateAt(index);
        if (!day.isValid()) {
            cells_[index]->setErrand(QString());
            cells_[index]->setRepeats({});
            continue;
        }
        // Both lists count from the first day, not from the first cell: the 1st has index 0 and
        // the 15th index 14, wherever the month starts in the grid.
        const qint64 ofMonth = page_.firstDay().daysTo(day);
        QStringList texts;
        for (const RepeatOnDay &repeat : repeats[ofMonth])
            texts.append(repeat.text);
        cells_[index]->setErrand(stored[ofMonth]);
        cells_[index]->setRepeats(texts);
    }
}

void ErrandMarks::showSaved(const QString &section, const QString &errand)
{
    // A saved day outside the shown page has no cell and needs no mark.
    if (const std::optional<int> cell = page_.cellOf(dayOfKey(section)))
        cells_[*cell]->setErrand(errand);
}

void ErrandMarks::waitForFirstFrameOf(QWidget *window)
{
    waiting_ = true;
    runAfterFirstFrameOf(window, [this] {
        // Cleared before show() runs, which would otherwise only note the wish again.
        waiting_ = false;
        if (std::exchange(wanted_, false))
            show();
    });
}
