// The merge window in its two uses: a conflict copy's days (its captions kept exactly as they were) and
// the days a calendar server sync leaves for the user (サーバー for コピー, 「サーバーのを採る」, and what the
// merge deletes on the server said before 統合する), with the choices handed back on 統合する.

#include "sync/conflict_copy_window.h"
#include "sync/server_conflict_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <optional>

// Needed for the day list to be a column of the test table, which carries its values as QVariant;
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<ServerConflictDay>)

namespace {

const QString copyName = QStringLiteral("hibinowa (conflicted copy 2026-12-15 101112).INI");

// Two days that differ: 20261203 with one event on the server, 20261215 with two.
QList<ServerConflictDay> twoDays()
{
    // The later day comes first on purpose. captions() looks for the 15th in row 1 of the day
    // list, so the window has to put the days in date order itself. The 15th's second event is
    // what produces a notice.
    return {{u"20261215"_qs, u"歯医者"_qs, {u"歯医者 10時"_qs, u"買い物"_qs}},
            {u"20261203"_qs, u"会議"_qs, {u"会議 延期"_qs}}};
}

// The same two days as a conflict copy's plan.
ConflictCopies::Plan copyPlan()
{
    ConflictCopies::Plan plan;
    plan.copyName = copyName;
    // The fields are the day, this side's errand, the copy's errand and the choice to begin with.
    // Here the days are already in order, and the 15th has a single event, so both windows can be
    // checked with the same row numbers.
    plan.merge.conflicts = {{u"20261203"_qs, u"会議"_qs, u"会議 延期"_qs, ConflictChoice::KeepThis},
                            {u"20261215"_qs, u"歯医者"_qs, u"歯医者 10時"_qs, ConflictChoice::KeepThis}};
    return plan;
}

// For widgets that must be there. Callers dereference the result at once, so a missing one ends
// the whole run with its name instead of crashing on null. A widget that may rightly be absent,
// such as mergeNotice, is looked up with findChild instead.
template <typename Widget> Widget *find(QWidget *window, const QString &name)
{
    auto *widget = window->findChild<Widget *>(name);
    if (!widget)
        qFatal("no %s in the merge window", qPrintable(name));
    return widget;
}

} // namespace

class TestServerConflictWindow : public QObject {
    Q_OBJECT

private slots:
    void captions_data();
    void captions();
    void secondEventsNotice_data();
    void secondEventsNotice();
    void serverErrandsSideBySide();
    void choicesHandedBackOnMerge();
    void laterHandsBackNothing();
};

// Both rows go through the same steps in captions(); the server column picks which window is
// opened. The choices are listed in the order keepThis, takeCopy, keepBoth, and captions() relies
// on index 1 being takeCopy.
void TestServerConflictWindow::captions_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("otherSide");
    QTest::addColumn<QString>("otherSideErrandName");
    QTest::addColumn<QString>("notice");
    // The empty notice stands for a window without any mergeNotice label.
    QTest::newRow("conflict copy") << false << u"同期のコピーを統合する"_qs
                                   << QStringList{u"こちらを残す"_qs, u"コピーを採る"_qs, u"両方を残す"_qs}
                                   << u"コピー"_qs << u"2026年12月3日(木) コピー の用事"_qs << QString();
    // Of the two days in twoDays(), the 15th alone has a second event, so the notice is a single
    // line about it and leaves out the 3rd.
    QTest::newRow("calendar server") << true << u"カレンダーサーバーと違う日を統合する"_qs
                                     << QStringList{u"こちらを残す"_qs, u"サーバーのを採る"_qs, u"両方を残す"_qs}
                                     << u"サーバー"_qs << u"2026年12月3日(木) サーバー の用事"_qs
                                     << u"2026年12月15日(火)の2つ目の予定はサーバーから削除されます"_qs;
}

void TestServerConflictWindow::captions()
{
    QFETCH(bool, server);
    QFETCH(QString, title);
    QFETCH(QStringList, choices);
    QFETCH(QString, otherSide);
    QFETCH(QString, otherSideErrandName);
    QFETCH(QString, notice);
    QWidget owner;
    QPointer<ConflictCopyWindow> window =
        server ? openServerConflictWindow(twoDays(), &owner, [](const QMap<QString, ConflictChoice> &) {})
               : new ConflictCopyWindow(copyPlan(), &owner);
    QCOMPARE(window->windowTitle(), title);
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    QCOMPARE((QStringList{find<QRadioButton>(window, u"keepThis"_qs)->text(),
                          find<QRadioButton>(window, u"takeCopy"_qs)->text(),
                          find<QRadioButton>(window, u"keepBoth"_qs)->text()}),
             choices);
    QCOMPARE(find<QLabel>(window, u"otherSideCaption"_qs)->text(), otherSide);
    const QAbstractItemModel *days = find<QAbstractItemView>(window, u"conflictDays"_qs)->model();
    // Column 2 holds the other side's errand and is headed by its name; column 3, read below,
    // holds the choice made for the day.
    QCOMPARE(days->headerData(2, Qt::Horizontal).toString(), otherSide);
    // A click on a choice applies to the day being shown, so the day is picked first. The 15th is
    // row 1, after the 3rd in row 0, and its choice cell has to repeat the caption of the button
    // clicked.
    window->showDay(u"20261215"_qs);
    find<QRadioButton>(window, u"takeCopy"_qs)->click();
    QCOMPARE(days->index(1, 3).data().toString(), choices[1]);
    // Back to the 3rd, because the expected accessible name contains that day's date.
    window->showDay(u"20261203"_qs);
    QCOMPARE(find<QPlainTextEdit>(window, u"copy"_qs)->accessibleName(), otherSideErrandName);
    // A missing label counts as an empty text, which is what the conflict copy row expects.
    const auto *shownNotice = window->findChild<QLabel *>(u"mergeNotice"_qs);
    QCOMPARE(shownNotice ? shownNotice->text() : QString(), notice);
}

// The rows go through the sizes that matter: no event, one, two and three on a day, then several
// days out of order, then more days than are named one by one.
void TestServerConflictWindow::secondEventsNotice_data()
{
    QTest::addColumn<QList<ServerConflictDay>>("days");
    QTest::addColumn<QString>("notice");
    // The texts differ, yet a single event on the server leaves nothing beyond the first to
    // delete, so there is no notice.
    QTest::newRow("one event each") << QList<ServerConflictDay>{{u"20261203"_qs, u"a"_qs, {u"b"_qs}},
                                                                {u"20261204"_qs, u"a"_qs, {u"c"_qs}}}
                                    << QString();
    QTest::newRow("deleted on the server") << QList<ServerConflictDay>{{u"20261203"_qs, u"a"_qs, {}}} << QString();
    QTest::newRow("two events") << QList<ServerConflictDay>{{u"20261215"_qs, u"a"_qs, {u"b"_qs, u"c"_qs}}}
                                << u"2026年12月15日(火)の2つ目の予定はサーバーから削除されます"_qs;
    // With three events the wording becomes a range, from the 2nd to the 3rd. The empty errand on
    // this side makes no difference to the notice.
    QTest::newRow("three events") << QList<ServerConflictDay>{{u"20270101"_qs, QString(), {u"b"_qs, u"c"_qs, u"d"_qs}}}
                                  << u"2027年1月1日(金)の2つ目から3つ目の予定はサーバーから削除されます"_qs;
    // Given as the 15th, 3rd and 1st; expected as the 1st, then the 15th. The 3rd has one event
    // and drops out.
    QTest::newRow("two days, in day order") << QList<ServerConflictDay>{{u"20261215"_qs, u"a"_qs, {u"b"_qs, u"c"_qs}},
                                                                        {u"20261203"_qs, u"a"_qs, {u"b"_qs}},
                                                                        {u"20261201"_qs, u"a"_qs, {u"b"_qs, u"c"_qs}}}
                                            << u"2026年12月1日(火)の2つ目の予定はサーバーから削除されます\n"
                                               u"2026年12月15日(火)の2つ目の予定はサーバーから削除されます"_qs;
    // Seven days, 20261201 to 20261207, with two events each. The first five get a line of their
    // own and the last line counts the remaining 7 - 5 = 2. The day is appended as one digit, so
    // the loop cannot go past 9.
    QList<ServerConflictDay> seven;
    for (int day = 1; day <= 7; ++day)
        seven.append({u"2026120"_qs + QString::number(day), u"a"_qs, {u"b"_qs, u"c"_qs}});
    QTest::newRow("seven days: five named, two counted")
        << seven
        << u"2026年12月1日(火)の2つ目の予定はサーバーから削除されます\n"
           u"2026年12月2日(水)の2つ目の予定はサーバーから削除されます\n"
           u"2026年12月3日(木)の2つ目の予定はサーバーから削除されます\n"
           u"2026年12月4日(金)の2つ目の予定はサーバーから削除されます\n"
           u"2026年12月5日(土)の2つ目の予定はサーバーから削除されます\n"
           u"ほかに2日、2つ目からの予定がサーバーから削除されます"_qs;
}

void TestServerConflictWindow::secondEventsNotice()
{
    QFETCH(QList<ServerConflictDay>, days);
    QFETCH(QString, notice);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the function under test.
    QCOMPARE(::secondEventsNotice(days), notice);
}

void TestServerConflictWindow::serverErrandsSideBySide()
{
    QWidget owner;
    QPointer<ConflictCopyWindow> window =
        openServerConflictWindow(twoDays(), &owner, [](const QMap<QString, ConflictChoice> &) {});
    window->showDay(u"20261215"_qs);
    QCOMPARE(find<QPlainTextEdit>(window, u"here"_qs)->toPlainText(), u"歯医者"_qs);
    // The day's two server events share one field, in the order given, with a blank line between
    // them.
    QCOMPARE(find<QPlainTextEdit>(window, u"copy"_qs)->toPlainText(), u"歯医者 10時\n\n買い物"_qs);
    delete window;
}

void TestServerConflictWindow::choicesHandedBackOnMerge()
{
    QWidget owner;
    int calls = 0;
    QMap<QString, ConflictChoice> handed;
    QPointer<ConflictCopyWindow> window =
        openServerConflictWindow(twoDays() + QList<ServerConflictDay>{{u"20261220"_qs, u"掃除"_qs, {}}}, &owner,
                                 [&](const QMap<QString, ConflictChoice> &choices) {
                                     ++calls;
                                     handed = choices;
                                 });
    // The 3rd is never shown or clicked here, so that its starting choice is what comes back.
    window->showDay(u"20261215"_qs);
    QTest::mouseClick(find<QRadioButton>(window, u"takeCopy"_qs), Qt::LeftButton);
    window->showDay(u"20261220"_qs);
    QTest::mouseClick(find<QRadioButton>(window, u"keepBoth"_qs), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(window, u"mergeButton"_qs), Qt::LeftButton);

    // Checked without waiting: the callback has to have run by the time the click returns, and
    // once for all the days together.
    QCOMPARE(calls, 1);
    // The untouched 3rd is in the map as KeepThis; the caller gets an entry for each of the three
    // days, not just for those changed.
    const QMap<QString, ConflictChoice> expected{{u"20261203"_qs, ConflictChoice::KeepThis},
                                                 {u"20261215"_qs, ConflictChoice::TakeCopy},
                                                 {u"20261220"_qs, ConflictChoice::KeepBoth}};
    QCOMPARE(handed, expected);
    // Polls, because the window may be deleted later from the event loop; the QPointer turns null
    // when that happens.
    QTRY_VERIFY(window.isNull());
}

void TestServerConflictWindow::laterHandsBackNothing()
{
    QWidget owner;
    int calls = 0;
    QPointer<ConflictCopyWindow> window =
        openServerConflictWindow(twoDays(), &owner, [&](const QMap<QString, ConflictChoice> &) { ++calls; });
    QTest::mouseClick(find<QPushButton>(window, u"laterButton"_qs), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    // Counted after the window has gone, so a call made while it was closing would show up as
    // well.
    QCOMPARE(calls, 0);
}

QTEST_MAIN(TestServerConflictWindow)
#include "tst_server_conflict_window.moc"
