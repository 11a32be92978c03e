/*
 * Connects window-wide shortcuts to the given commands and moves the focus between day cells by
 * grid index. The fields are filtered so that one shortcut gets past them, and each cell reports
 * its arrow keys by signal.
 */
#include "month_view/grid_keyboard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

GridKeyboard::GridKeyboard(QWidget *window, const DayCells &cells, const QList<QLineEdit *> &fields,
                           MonthCommands commands)
    : QObject(window), cells_(cells)
{
    const auto shortcut = [window](QKeySequence keys, const std::function<void()> &command) {
        connect(new QShortcut(keys, window), &QShortcut::activated, window, command);
    };
    shortcut(QKeySequence(Qt::Key_PageUp), commands.previous);
    shortcut(QKeySequence(Qt::Key_PageDown), commands.next);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), commands.current);

    for (QLineEdit *field : fields)
        field->installEventFilter(this);
    for (Panel *cell : cells)
        connect(cell, &Panel::arrowKeyPressed, this, [this, cell](int key) { moveFocusFrom(cell, key); });
}

bool GridKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it fires a shortcut, and a widget that accepts it receives
    // the key as ordinary input. Leaving it ignored and stopping it here keeps the field from
    // accepting it.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Home)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void GridKeyboard::moveFocusFrom(Panel *cell, int arrowKey)
{
    const auto from = std::find(cells_.begin(), cells_.end(), cell);
    // Seven cells make a week, so Up from index 10 goes to 3, and Left from 7 goes to 6, the end
    // of the row above.
    const int step = arrowKey == Qt::Key_Left ? -1 : arrowKey == Qt::Key_Right ? 1 : arrowKey == Qt::Key_Up ? -7 : 7;
    // Cells without a caption are stepped over in the same direction; if the grid ends first, the
    // focus stays where it is.
    for (auto i = from - cells_.begin() + step; i >= 0 && i < qsizetype(cells_.size()); i += step) {
        if (!cells_[i]->caption().isEmpty()) {
            cells_[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
