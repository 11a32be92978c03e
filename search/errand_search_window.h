#pragma once

#include "search/errand_search_index.h"

#include <QWidget>

class Clock;
class ErrandSearchModel;
class QLabel;
class QLineEdit;
class QTableView;

// 「すべての月から探す」: every day in the errand file whose errand contains the text (width and kana
// folded, errand_search_folding.h), in date order, with a count above the list; the list follows the
// text as it is typed. Without a text it lists 「これからの用事」: the days from today on, as `clock`
// tells today, and again when a new day begins. Enter or a double click on a row chooses that day
// (dayChosen); the window stays open. While it is shown it keeps the file's errands in memory and
// reads the file again only when it changed; hidden, it lets them go.
class ErrandSearchWindow : public QWidget {
    Q_OBJECT
public:
    ErrandSearchWindow(ErrandSearchSource source, const Clock &clock, QWidget *owner);

    // Shows the window with `text` searched (and the list in focus when it found something).
    void searchFor(const QString &text);
    // Searches again for what the field holds, after the errand file changed (a save, another copy's
    // change), keeping the chosen day chosen where it is still listed. Nothing while hidden.
    void refresh();

    QLineEdit *searchField() const { return searchField_; }
    QTableView *list() const { return list_; }
    QLabel *countLabel() const { return count_; }

signals:
    void dayChosen(QDate day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Lists the days for the field's text; the row of `keep` is chosen where it is listed, else the first.
    void search(QDate keep = QDate());
    void chooseRow(int row);

    const Clock &clock_;
    ErrandSearchModel *results_;
    QLineEdit *searchField_;
    QLabel *count_;
    QTableView *list_;
};
