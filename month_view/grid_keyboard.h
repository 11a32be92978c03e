#pragma once

#include "month_view/panel.h"

#include <QList>
#include <QObject>
#include <functional>

class QLineEdit;

// The main window's keys beyond Tab and the buttons: PgUp and PgDn show the previous and next month
// at once, Ctrl+Home the current month (also from a field, which would otherwise take it for its
// caret), and the arrow keys on a day cell move to the day before or after, or a week back or forward.
class GridKeyboard : public QObject {
    Q_OBJECT
public:
    struct MonthCommands {
        std::function<void()> previous;
        std::function<void()> next;
        std::function<void()> current;
    };

    GridKeyboard(QWidget *window, const DayCells &cells, const QList<QLineEdit *> &fields, MonthCommands commands);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveFocusFrom(Panel *cell, int arrowKey);

    const DayCells &cells_;
};
