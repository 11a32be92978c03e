/*
 * Connects the main window to the search of every month. Shift+Enter in the search field leads to
 * open(), which makes the results window on first use and hands it the field's text. That window
 * fetches errands and repeats through callbacks into this object, and a day chosen there comes
 * back by signal to be opened in the editor.
 */
#include "search/errand_search_command.h"

#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "month_view/day_opening.h"
#include "month_view/unit1.h"
#include "repeat_rules/repeat_book.h"
#include "search/errand_search_window.h"
#include "ui_common/form_building.h"

#include <QLineEdit>
#include <QShortcut>

ErrandSearchCommand::ErrandSearchCommand(TForm1 &window, const ErrandStore &errands, const RepeatBook &repeats,
                                         const Clock &clock, MessageBoxes &boxes)
    : QObject(&window), window_(window), errands_(errands), repeats_(repeats), clock_(clock), boxes_(boxes)
{
    // Shift+Enter in the search field searches every month; Enter alone keeps searching the shown one.
    auto *shiftEnter = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), window.edtSearch);
    // The shortcut works only while the search field itself has the focus.
    shiftEnter->setContext(Qt::WidgetShortcut);
    connect(shiftEnter, &QShortcut::activated, this, guarded(boxes_, this, &ErrandSearchCommand::open));
    // Qt has separate key codes for the main Enter key (Key_Return) and the keypad's (Key_Enter),
    // so each needs its own shortcut.
    auto *shiftKeypadEnter = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Enter), window.edtSearch);
    shiftKeypadEnter->setContext(Qt::WidgetShortcut);
    connect(shiftKeypadEnter, &QShortcut::activated, this, guarded(boxes_, this, &ErrandSearchCommand::open));
}

QList<DatedErrand> ErrandSearchCommand::errandsAndRepeats() const
{
    QList<DatedErrand> days = errands_.allErrands();
    QDate earliest;
    for (const DatedErrand &day : days)
        if (!earliest.isValid() || day.day < earliest)
            earliest = day.day;
    // The repeats go after the errands, so the list is not in date order; ErrandSearchIndex sorts
    // it. Without errands, the first date passed is a null one.
    days.append(repeats_.daysBetween(earliest, clock_.today().addYears(1)));
    return days;
}

void ErrandSearchCommand::open()
{
    if (!results_) {
        results_ = new ErrandSearchWindow({.readErrands = [this] { return errandsAndRepeats(); },
                                           .fileVersion = [this] { return errands_.versionNow(); }},
                                          clock_, &window_);
        // Connected only when the window is made; connecting at every open() would open a chosen
        // day several times.
        connect(results_, &ErrandSearchWindow::dayChosen, this,
                [this](QDate day) { runGuarded(boxes_, [this, day] { openDayInEditor(window_, day); }); });
    }
    results_->searchFor(window_.edtSearch->text());
}

void ErrandSearchCommand::refresh()
{
    if (results_)
        results_->refresh();
}
