#include "search/errand_search_window.h"

#include "search/errand_search_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

ErrandSearchWindow::ErrandSearchWindow(std::function<QList<DatedErrand>()> readErrands, QWidget *owner)
    : QWidget(owner, Qt::Window), readErrands_(std::move(readErrands)), results_(new ErrandSearchModel(this)),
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
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(searchField_);
    layout->addWidget(count_);
    layout->addWidget(list_);

    connect(searchField_, &QLineEdit::textChanged, this, &ErrandSearchWindow::search);
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        if (results_->rowCount() > 0) {
            list_->setFocus(Qt::OtherFocusReason);
            list_->selectRow(list_->currentIndex().isValid() ? list_->currentIndex().row() : 0);
        }
    });
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
}

void ErrandSearchWindow::searchFor(const QString &text)
{
    if (searchField_->text() == text)
        search();
    else
        searchField_->setText(text);
    show();
    raise();
    activateWindow();
    if (results_->rowCount() > 0) {
        list_->selectRow(0);
        list_->setFocus(Qt::OtherFocusReason);
    } else {
        searchField_->setFocus(Qt::OtherFocusReason);
    }
}

void ErrandSearchWindow::search()
{
    const QString text = searchField_->text();
    results_->search(text.isEmpty() ? QList<DatedErrand>() : readErrands_(), text);
    const int found = results_->rowCount();
    const QString count = text.isEmpty() ? QString()
                          : found == 0   ? QStringLiteral("見つかりません")
                                         : QStringLiteral("%1 日見つかりました").arg(found);
    count_->setText(count);
    count_->setAccessibleName(count);
    list_->resizeColumnToContents(ErrandSearchModel::DateColumn);
    list_->resizeColumnToContents(ErrandSearchModel::HolidayColumn);
    if (results_->rowCount() > 0)
        list_->setCurrentIndex(results_->index(0, 0));
}

void ErrandSearchWindow::chooseRow(int row)
{
    const QDate day = results_->dayAt(row);
    if (day.isValid())
        emit dayChosen(day);
}

bool ErrandSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row chooses it, whatever the style says about activating rows.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            chooseRow(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
