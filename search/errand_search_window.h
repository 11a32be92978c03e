#pragma once

#include "errand_file/dated_errand.h"

#include <QWidget>
#include <functional>

class ErrandSearchModel;
class QLabel;
class QLineEdit;
class QTableView;

// 「すべての月から探す」: every day in the errand file whose errand contains the text, in date order,
// with a count above the list; the list follows the text as it is typed. Enter or a double click on a
// row chooses that day (dayChosen); the window stays open. The errands are read once per search
// through `readErrands`.
class ErrandSearchWindow : public QWidget {
    Q_OBJECT
public:
    ErrandSearchWindow(std::function<QList<DatedErrand>()> readErrands, QWidget *owner);

    // Shows the window with `text` searched (and the list in focus when it found something).
    void searchFor(const QString &text);

    QLineEdit *searchField() const { return searchField_; }
    QTableView *list() const { return list_; }
    QLabel *countLabel() const { return count_; }

signals:
    void dayChosen(QDate day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void chooseRow(int row);

    std::function<QList<DatedErrand>()> readErrands_;
    ErrandSearchModel *results_;
    QLineEdit *searchField_;
    QLabel *count_;
    QTableView *list_;
};
