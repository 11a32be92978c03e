#include "month_view/main_window_menu.h"

#include "ui_common/form_building.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

MainWindowMenu::MainWindowMenu(QWidget *window, MessageBoxes &boxes) : QObject(window), window_(window), boxes_(boxes)
{
    setObjectName(QStringLiteral("mainWindowMenu"));
    // A right click, or the Menu key on a control without a menu of its own, reaches the window.
    window->installEventFilter(this);
    // Shift+F10 is the other key that opens a context menu; nothing sends it as one by itself.
    auto *shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window);
    shiftF10->setObjectName(QStringLiteral("contextMenuShortcut"));
    connect(shiftF10, &QShortcut::activated, this, &MainWindowMenu::openFromKeyboard);
}

QAction *MainWindowMenu::newAction(const QString &text, const QKeySequence &keys)
{
    auto *action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    actions_.append(action);
    if (menu_)
        menu_->addAction(action);
    // The window carries the action too, so that its keys work while the menu is closed.
    window_->addAction(action);
    return action;
}

QAction *MainWindowMenu::addCommand(const QString &text, const QKeySequence &keys, std::function<void()> handler)
{
    QAction *action = newAction(text, keys);
    connect(action, &QAction::triggered, this, guarded(boxes_, std::move(handler)));
    return action;
}

QAction *MainWindowMenu::addToggle(const QString &text, bool checked, std::function<void(bool)> handler)
{
    QAction *action = newAction(text, QKeySequence());
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::toggled, this,
            [this, handler = std::move(handler)](bool on) { runGuarded(boxes_, [&] { handler(on); }); });
    return action;
}

QAction *MainWindowMenu::addChoices(const QString &text, const QList<std::pair<QString, int>> &choices, int current,
                                    std::function<bool(int)> handler)
{
    QAction *holder = newAction(text, QKeySequence());
    auto *group = new QActionGroup(holder);
    group->setExclusive(true);
    for (const auto &[caption, value] : choices) {
        auto *choice = new QAction(caption, group);
        choice->setCheckable(true);
        choice->setChecked(value == current);
        choice->setData(value);
    }
    // The holder keeps the value taken last, to check its item again when a choice is not taken.
    holder->setData(current);
    connect(group, &QActionGroup::triggered, this,
            [this, holder, group, handler = std::move(handler)](QAction *choice) {
                bool taken = false;
                runGuarded(boxes_, [&] { taken = handler(choice->data().toInt()); });
                if (taken)
                    holder->setData(choice->data());
                for (QAction *item : group->actions())
                    item->setChecked(item->data() == holder->data());
            });
    choices_.append({holder, group});
    if (menu_)
        holder->setMenu(submenuOf(text, group));
    return holder;
}

QMenu *MainWindowMenu::submenuOf(const QString &text, QActionGroup *group)
{
    auto *submenu = new QMenu(text, menu_);
    submenu->addActions(group->actions());
    return submenu;
}

void MainWindowMenu::popup(const QPoint &globalPos)
{
    if (!menu_) {
        menu_ = new QMenu(window_);
        menu_->setObjectName(QStringLiteral("windowMenu"));
        menu_->setAccessibleName(QStringLiteral("メニュー"));
        for (const auto &[holder, group] : choices_)
            holder->setMenu(submenuOf(holder->text(), group));
        menu_->addActions(actions_);
    }
    menu_->popup(globalPos);
}

void MainWindowMenu::openFromKeyboard()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window_)
        focus = window_;
    const QPoint at = focus->mapToGlobal(focus->rect().center());
    // A text field keeps its own edit menu, on this key as on the Menu key.
    if (qobject_cast<QLineEdit *>(focus)) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, focus->rect().center(), at);
        QApplication::sendEvent(focus, &event);
        return;
    }
    popup(at);
}

bool MainWindowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::ContextMenu) {
        popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
