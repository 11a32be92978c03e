/*
 * Shows the results window: a search field, a line with the outcome and the list of days. Each
 * change of the text runs search(), which lists the days from today on when the field is empty and
 * the matching days otherwise. Opening, refreshing and the start of a new day go through the same
 * search(), and a double click or Enter on a row ends in dayChosen.
 */
#include "search/errand_search_window.h"

#include "foundation/clock.h"
#include "search/errand_search_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The line above the list: what it lists, or how many days were found.
QString summary(bool whatIsComing, int found)
{
    if (whatIsComing)
        return found == 0 ? QStringLiteral("これからの用事はありません") : QStringLiteral("これからの用事");
    return found == 0 ? QStringLiteral("見つかりません") : QStringLiteral("%1 日見つかりました").arg(found);
}

} // namespace

ErrandSearchWindow::ErrandSearchWindow(ErrandSearchSource source, const Clock &clock, QWidget *owner)
    : QWidget(owner, Qt::Window), clock_(clock), results_(new ErrandSearchModel(std::move(source), this)),
      searchField_(new QLineEdit(this)), count_(new QLabel(this)), list_(new QTableView(this))
{
    setObjectName(QStringLiteral("ErrandSearchWindow"));
    setWindowTitle(QStringLiteral("すべての月から探す"));
    resize(640, 420);

    searchField_->setObjectName(QStringLiteral("allMonthsSearchText"));
    searchField_->setAccessibleName(QStringLiteral("探す用事"));
    count_->setObjectName(QStringLiteral("allMonthsSearchCount"));
    list_->setObjectName(QStringLiteral("allMonthsSearchList"));
    list_->setAccessibleName(QStringLiteral("見つかった日"));
    list_->setModel(results_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next widget instead of going from cell to cell.
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    // The filter gets the list's key presses before the list does; eventFilter() picks out Enter.
    list_->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(searchField_);
    layout->addWidget(count_);
    layout->addWidget(list_);

    // This also fires when searchFor() sets the text from the program.
    connect(searchField_, &QLineEdit::textChanged, this, [this] { search(); });
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        if (results_->rowCount() > 0) {
            list_->setFocus(Qt::OtherFocusReason);
            // Returns to the row that was current, or takes the first when there is none.
            list_->selectRow(list_->currentIndex().isValid() ? list_->currentIndex().row() : 0);
        }
    });
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
    // What is coming starts from the new today.
    connect(&clock_, &Clock::dayBegan, this, [this] {
        // Only the list for an empty field begins at today, and a hidden window searches anyway
        // when searchFor() opens it.
        if (isVisible() && searchField_->text().isEmpty())
            search();
    });
}

void ErrandSearchWindow::searchFor(const QString &text)
{
    // setText() with the same text emits no textChanged, so the search is run directly; with
    // another text the signal runs it. Either way the list is filled before the row count is
    // looked at below.
    if (searchField_->text() == text)
        search();
    else
        searchField_->setText(text);
    show();
    raise();
    activateWindow();
    if (results_->rowCount() > 0) {
        // With results, the focus goes to the first row, so Enter opens it at once; without any,
        // it goes to the field for another text.
        list_->selectRow(0);
        list_->setFocus(Qt::OtherFocusReason);
    } else {
        searchField_->setFocus(Qt::OtherFocusReason);
    }
}

void ErrandSearchWindow::refresh()
{
    if (!isVisible())
        return;
    // The current row is remembered by its date, and before the search: the model's reset clears
    // the current index, and row numbers can shift.
    const QModelIndex current = list_->currentIndex();
    search(current.isValid() ? results_->dayAt(current.row()) : QDate());
}

void ErrandSearchWindow::search(QDate keep)
{
    const QString text = searchField_->text();
    if (text.isEmpty())
        results_->listFrom(clock_.today());
    else
        results_->search(text);
    const QString count = summary(text.isEmpty(), results_->rowCount());
    count_->setText(count);
    count_->setAccessibleName(count);
    list_->resizeColumnToContents(ErrandSearchModel::DateColumn);
    list_->resizeColumnToContents(ErrandSearchModel::HolidayColumn);
    int chosen = 0;
    // Without a valid `keep`, or when its day is no longer listed, the first row becomes current.
    // When a day has several rows, such as an errand and a repeat, the last of them is taken.
    for (int row = 0; keep.isValid() && row < results_->rowCount(); ++row)
        if (results_->dayAt(row) == keep)
            chosen = row;
    if (results_->rowCount() > 0)
        list_->setCurrentIndex(results_->index(chosen, 0));
}

void ErrandSearchWindow::chooseRow(int row)
{
    // dayAt() gives a null date for a row outside the list, and then nothing is emitted.
    const QDate day = results_->dayAt(row);
    if (day.isValid())
        emit dayChosen(day);
}

void ErrandSearchWindow::hideEvent(QHideEvent *event)
{
    // Frees the index's folded errands while the window is hidden; the next search reads them
    // again. The rows already in the table stay.
    results_->forget();
    QWidget::hideEvent(event);
}

bool ErrandSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row chooses it, whatever the style says about activating rows.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            chooseRow(list_->currentIndex().row());
            // The key press ends here, so the list does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
