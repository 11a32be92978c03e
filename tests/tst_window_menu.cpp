/*
 * Opens the window's context menu by mouse, Menu key and Shift+F10 and checks which menu came up,
 * then checks the commands it holds and how printing starts. init() builds and shows a fresh
 * program for each case and each data row, and cleanup() takes it down again. A message box that a
 * case expects must be cleared from the recorder before the case ends, since cleanup() fails on
 * whatever is left. Each _data() function supplies the rows for the test of the same name, which
 * finds its widgets by object name.
 */
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

// The main window's context menu: where it opens, from which keys, what it holds.
class WindowMenuTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rightClickOpensTheMenu_data();
    void rightClickOpensTheMenu();
    void keysOpenTheMenu_data();
    void keysOpenTheMenu();
    void oneMenuForTheWindowsLife();
    void menuHoldsTheCommands();
    void printingWithoutAMonthSaysSo();
    void printDialogStartsOnA4Landscape();

private:
    // Looked up anew at each call, and null while the window has no child menu of that name.
    QMenu *windowMenu() const { return program->Form1->findChild<QMenu *>(QStringLiteral("windowMenu")); }
    void closePopups();

    std::unique_ptr<TestProgram> program;
};

void WindowMenuTest::init()
{
    program = std::make_unique<TestProgram>(QDate(2026, 12, 16));
    program->Form1->show();
    // The cases set focus and send keys, and QApplication::focusWidget() is null until one of the
    // program's windows is active.
    QVERIFY(QTest::qWaitForWindowActive(program->Form1));
}

void WindowMenuTest::cleanup()
{
    closePopups();
    // Copied out before the reset, because `boxes` belongs to the program. The check comes last: a
    // failing QVERIFY2 returns at once, and by then the program is already gone, so the next case
    // starts afresh.
    const QStringList texts = program->boxes.texts();
    program.reset();
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
}

void WindowMenuTest::closePopups()
{
    // Popups stack, a submenu over its menu for one. Closing the top one makes the one beneath it
    // active, so the loop goes on until none is left.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void WindowMenuTest::rightClickOpensTheMenu_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("opensWindowMenu"); // false: the control's own menu

    QTest::newRow("day cell") << u"Panel20"_qs << true;
    QTest::newRow("empty cell") << u"Panel49"_qs << true;
    QTest::newRow("weekday header") << u"Panel1"_qs << true;
    QTest::newRow("button") << u"Button5"_qs << true;
    QTest::newRow("label") << u"Label3"_qs << true;
    QTest::newRow("month's heading") << u"monthHeading"_qs << true;
    QTest::newRow("window's background") << u"Form1"_qs << true;
    QTest::newRow("search field") << u"edtSearch"_qs << false;
    QTest::newRow("year field") << u"edtyear"_qs << false;
    QTest::newRow("month field") << u"edtmon"_qs << false;
}

void WindowMenuTest::rightClickOpensTheMenu()
{
    QFETCH(QString, control);
    QFETCH(bool, opensWindowMenu);
    TForm1 *window = program->Form1;
    // findChild() searches the descendants and not the window itself, so the row "Form1" has to be
    // matched by the window's own name.
    QWidget *target = control == window->objectName() ? window : window->findChild<QWidget *>(control);
    QVERIFY(target);
    // What a right click sends; the Menu key sends the same with the keyboard as its reason.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &event);
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(qobject_cast<QMenu *>(popup));
    // Works in both directions: a text field's row passes when some other menu opened, and fails
    // if the window's menu took its place.
    QCOMPARE(popup == windowMenu(), opensWindowMenu);
}

void WindowMenuTest::keysOpenTheMenu_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("menuKey"); // false: Shift+F10
    QTest::addColumn<bool>("opensWindowMenu");

    QTest::newRow("Menu key on a day") << u"Panel20"_qs << true << true;
    QTest::newRow("Shift+F10 on a day") << u"Panel20"_qs << false << true;
    QTest::newRow("Shift+F10 on a button") << u"Button3"_qs << false << true;
    QTest::newRow("Menu key in the year field") << u"edtyear"_qs << true << false;
    QTest::newRow("Shift+F10 in the year field") << u"edtyear"_qs << false << false;
    QTest::newRow("Shift+F10 in the search field") << u"edtSearch"_qs << false << false;
}

void WindowMenuTest::keysOpenTheMenu()
{
    QFETCH(QString, focus);
    QFETCH(bool, menuKey);
    QFETCH(bool, opensWindowMenu);
    TForm1 *window = program->Form1;
    QWidget *target = window->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    // Makes sure that the control really took the focus, so that a later failure is about the menu
    // and not about a key sent to the wrong place.
    QCOMPARE(QApplication::focusWidget(), target);
    if (menuKey) {
        // The window system turns the Menu key into this event for the focused control.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, target->rect().center(),
                                target->mapToGlobal(target->rect().center()));
        QApplication::sendEvent(target, &event);
    } else {
        // No context menu event is sent here: the key press alone has to bring up the menu.
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    }
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(qobject_cast<QMenu *>(popup));
    QCOMPARE(popup == windowMenu(), opensWindowMenu);
    // The menu opens by the control, and the arrow keys and Enter work it.
    QVERIFY(popup->geometry().contains(target->mapToGlobal(target->rect().center())) ||
            popup->pos() == target->mapToGlobal(target->rect().center()));
}

void WindowMenuTest::oneMenuForTheWindowsLife()
{
    TForm1 *window = program->Form1;
    window->DayPanels[10]->setFocus(Qt::TabFocusReason);
    QMenu *first = nullptr;
    qsizetype menus = 0;
    for (int opening = 0; opening < 3; ++opening) {
        QTest::keyClick(window->DayPanels[10], Qt::Key_F10, Qt::ShiftModifier);
        // The count is taken after the first opening, which may itself create the menu. A window
        // that made and kept a new menu each time would have two more by the end, from the second
        // and third openings.
        if (!first) {
            first = windowMenu();
            QVERIFY(first);
            menus = window->findChildren<QMenu *>().size();
        }
        QCOMPARE(QApplication::activePopupWidget(), first);
        closePopups();
        QVERIFY(!first->isVisible());
    }
    QCOMPARE(windowMenu(), first);
    QCOMPARE(window->findChildren<QMenu *>().size(), menus);
}

void WindowMenuTest::menuHoldsTheCommands()
{
    // The keys work before the menu was ever opened: the window carries the commands.
    const QList<QAction *> actions = program->Form1->actions();
    QStringList texts;
    for (const QAction *action : actions)
        texts << action->text();
    // The order matters, as the checks below pick commands by index: 1 is the 六曜 mark and 7 is the
    // sync. These nine are entries 0 to 8; 9 and 10 are checked on their own, which makes 11 in
    // all.
    QCOMPARE(texts.mid(0, 9),
             (QStringList{u"月を印刷…"_qs, u"六曜を表示"_qs, u"用事をマスに表示"_qs, u"すべての月から探す…"_qs,
                          u"繰り返しの用事の一覧…"_qs, u"iCalendar に書き出す…"_qs, u"カレンダーサーバーと同期…"_qs,
                          u"今すぐ同期"_qs, u"表示の大きさ"_qs}));

    QCOMPARE(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(!actions[0]->isCheckable());
    QVERIFY(actions[1]->isCheckable());
    QVERIFY(actions[2]->isCheckable());
    QCOMPARE(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(actions[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Just the beginning is compared, so the text may go on after it.
    QVERIFY(actions[9]->text().startsWith(u"常駐してお知らせ"_qs));
    QVERIFY(actions[9]->isCheckable());
    QCOMPARE(actions[10]->text(), u"お知らせの時刻…"_qs);
    QCOMPARE(actions.size(), 11);
    // A screen reader finds the items, with their names and the check mark.
    program->Form1->DayPanels[10]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(program->Form1->DayPanels[10], Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = windowMenu();
    QVERIFY(menu);
    // Compares pointers: the menu shows the very QAction objects the window carries, so a check
    // mark changed through the menu shows in `actions` too.
    QCOMPARE(menu->actions(), actions);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(spoken);
    QCOMPARE(spoken->role(), QAccessible::PopupMenu);
    QCOMPARE(spoken->childCount(), 11);
    QCOMPARE(spoken->child(0)->text(QAccessible::Name), u"月を印刷…"_qs);
    QCOMPARE(spoken->child(1)->text(QAccessible::Name), u"六曜を表示"_qs);
    QVERIFY(spoken->child(1)->state().checkable);
    // The settings file is new for each case, so this is the default: the 六曜 are shown until the
    // user turns them off.
    QVERIFY(spoken->child(1)->state().checked);
    QCOMPARE(spoken->child(2)->text(QAccessible::Name), u"用事をマスに表示"_qs);
    QVERIFY(spoken->child(2)->state().checked);
    QCOMPARE(spoken->child(3)->text(QAccessible::Name), u"すべての月から探す…"_qs);
    QCOMPARE(spoken->child(4)->text(QAccessible::Name), u"繰り返しの用事の一覧…"_qs);
    QCOMPARE(spoken->child(5)->text(QAccessible::Name), u"iCalendar に書き出す…"_qs);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    // The keyboard works the menu: Down twice and Enter turns the 六曜 off.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!actions[1]->isChecked());
    // Nothing waits between Enter and this line, so the day must have dropped its 六曜 by the time
    // the key press returns.
    QCOMPARE(program->Form1->DayPanels[10]->rokuyo(), QString());
}

void WindowMenuTest::printingWithoutAMonthSaysSo()
{
    TForm1 *window = program->Form1;
    renderMonth(*window, u"2026"_qs, u"13"_qs); // a failed rendering shows no day
    // Drops anything the failed rendering reported, so that the comparison below sees just what
    // Ctrl+P caused.
    program->boxes.boxes.clear();
    QTest::keyClick(window->edtSearch, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(program->boxes.texts(), QStringList{u"印刷する月が表示されていません"_qs});
    QCOMPARE(program->boxes.boxes[0].kind, MessageBoxKind::Plain);
    // Emptied again, because cleanup() would take the expected message for a stray one.
    program->boxes.boxes.clear();
}

void WindowMenuTest::printDialogStartsOnA4Landscape()
{
    // Ctrl+P opens the print dialog for the shown month; it is modal, so it is read and closed from the
    // event loop it runs.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Custom, like Portrait above, is not what the test expects, so the comparisons at the end
    // cannot pass unless the lambda has read the dialog.
    QPageSize::PageSizeId size = QPageSize::Custom;
    bool dialogOpened = false;
    // Must be queued before the key press, which does not return until the modal dialog has
    // closed. The locals captured by reference are therefore still alive when the lambda runs.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            orientation = dialog->printer()->pageLayout().orientation();
            size = dialog->printer()->pageLayout().pageSize().id();
            // Ends the dialog's event loop without printing, which lets keyClick() return.
            dialog->reject();
        }
    });
    QTest::keyClick(program->Form1->DayPanels[10], Qt::Key_P, Qt::ControlModifier);
    QVERIFY(dialogOpened);
    QCOMPARE(orientation, QPageLayout::Landscape);
    QCOMPARE(size, QPageSize::A4);
}

QTEST_MAIN(WindowMenuTest)
#include "tst_window_menu.moc"
