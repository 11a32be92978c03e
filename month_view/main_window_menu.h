#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class MessageBoxes;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The main window's context menu, where commands beyond the buttons live. It opens with a right click
// anywhere in the window but the text fields, and from the keyboard with the Menu key or Shift+F10;
// in a text field both keys open the field's own edit menu instead. Commands are added one by one,
// each with its keys, which work whenever the window is active, menu open or not.
//
// There is one QMenu (objectName "windowMenu") for the window's life, made at its first opening (a
// program that is never asked for its menu does not pay for it at start-up) and kept: a menu built
// anew at each opening is no longer heard by screen readers (AT-SPI) after the first time.
class MainWindowMenu : public QObject {
    Q_OBJECT
public:
    // Every command runs inside the handler guard, whose error display is a box of `boxes`.
    MainWindowMenu(QWidget *window, MessageBoxes &boxes);

    // Adds a command at the menu's end; `keys` may be empty.
    QAction *addCommand(const QString &text, const QKeySequence &keys, std::function<void()> handler);
    // Adds a check item at the menu's end, checked as `checked`; `handler` gets each new state.
    QAction *addToggle(const QString &text, bool checked, std::function<void(bool)> handler);

    // Adds a submenu at the menu's end whose items are `choices` (caption, value), the one of `current`
    // checked. `handler` gets the value chosen and says whether it was taken; where not, the check goes
    // back to the item before.
    QAction *addChoices(const QString &text, const QList<std::pair<QString, int>> &choices, int current,
                        std::function<bool(int)> handler);

    // Opens the menu at a point of the screen, as a right click or a key does.
    void popup(const QPoint &globalPos);

    // The commands in their order, whether the menu has been opened or not.
    QList<QAction *> actions() const { return actions_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFromKeyboard();
    QAction *newAction(const QString &text, const QKeySequence &keys);
    QMenu *submenuOf(const QString &text, QActionGroup *group);

    QWidget *window_;
    MessageBoxes &boxes_;
    QList<QAction *> actions_;
    // The submenus' items, each under the action that holds it; their menus are made with the menu.
    QList<std::pair<QAction *, QActionGroup *>> choices_;
    QMenu *menu_ = nullptr;
};
