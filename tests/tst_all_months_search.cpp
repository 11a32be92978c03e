/*
 * Drives a real results window through its search field, list and count label, while the test
 * supplies the errands, the file's version and the current day. init() builds a new window for
 * each case or data row, with a source that calls back into the test object, so a case changes the
 * outside world by setting version or turning clock and then looks at the window again. The dates,
 * counts and row numbers expected below all follow from the seven entries of yearOfErrands(), so a
 * changed entry there changes the expectations of several cases.
 */
#include "fixed_clock.h"
#include "search/errand_search_model.h"
#include "search/errand_search_window.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

// The results window on its own, fed from a list instead of the errand file, on 6 April 2017.
namespace {

QList<DatedErrand> yearOfErrands()
{
    // The entries are out of date order on purpose of the checks: a sorted list can then only come
    // from the code under test. 歯医者 stands in three of them (2016/11/03, 2017/04/05, 2018/01/01),
    // and the day with an empty text must not turn up among the coming errands.
    return {
        {QDate(2017, 4, 5), u"歯医者 10時\r\n保険証"_qs},
        {QDate(2016, 11, 3), u"歯医者"_qs}, // 文化の日
        {QDate(2017, 4, 6), u"買い物"_qs},
        {QDate(2018, 1, 1), u"初詣のあと歯医者？"_qs}, // 元日
        {QDate(2017, 5, 1), u"HAISHA"_qs},
        {QDate(2017, 5, 2), QString()},
        {QDate(2017, 6, 1), u"ｺﾞﾐ出し"_qs},
    };
}

QStringList column(const QTableView *list, int column)
{
    // Reads the display text through the model, so hidden or scrolled-off rows count too; a list
    // without rows gives an empty result.
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts << list->model()->index(row, column).data().toString();
    return texts;
}

} // namespace

class AllMonthsSearchTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsMatchesInDateOrder();
    void followsTyping_data();
    void followsTyping();
    void enterAndDoubleClickChooseTheDay();
    void whatIsComingFollowsTheDay();
    void readsTheFileAgainOnlyWhenItChanged();
    void screenReadersReadTheRows();

private:
    FixedClock clock{QDate(2017, 4, 6)};
    std::unique_ptr<QWidget> owner;
    // Declared after owner and so destroyed before it, the same order as in cleanup().
    std::unique_ptr<ErrandSearchWindow> window;
    int reads = 0;
    // The "file"'s version, which the test turns as a save would.
    std::optional<FileVersion> version;
};

void AllMonthsSearchTest::init()
{
    reads = 0;
    // A case may have turned the clock, so the day is set back before the window is built.
    clock.day = QDate(2017, 4, 6);
    version = FileVersion{.inode = 1};
    owner = std::make_unique<QWidget>();
    window = std::make_unique<ErrandSearchWindow>(ErrandSearchSource{.readErrands =
                                                                         [this] {
                                                                             // Counting here is what lets a case tell a fresh
                                                                             // read from a scan of errands already held.
                                                                             ++reads;
                                                                             return yearOfErrands();
                                                                         },
                                                                     .fileVersion = [this] { return version; }},
                                                  clock, owner.get());
}

void AllMonthsSearchTest::cleanup()
{
    // The window goes before the widget it was given as owner: a Qt parent deletes its children,
    // and a window deleted that way would be deleted again by its unique_ptr.
    window.reset();
    owner.reset();
}

void AllMonthsSearchTest::listsMatchesInDateOrder()
{
    window->searchFor(u"歯医者"_qs);
    QVERIFY(window->isVisible());
    QCOMPARE(window->searchField()->text(), u"歯医者"_qs);
    QCOMPARE(window->countLabel()->text(), u"3 日見つかりました"_qs);
    QCOMPARE(column(window->list(), ErrandSearchModel::DateColumn),
             (QStringList{u"2016/11/03 (木)"_qs, u"2017/04/05 (水)"_qs, u"2018/01/01 (月)"_qs}));
    QCOMPARE(column(window->list(), ErrandSearchModel::HolidayColumn),
             (QStringList{u"文化の日"_qs, QString(), u"元日"_qs}));
    // An errand of several lines shows its first line alone: "歯医者 10時\r\n保険証" appears as "歯医者
    // 10時".
    QCOMPARE(column(window->list(), ErrandSearchModel::ErrandColumn),
             (QStringList{u"歯医者"_qs, u"歯医者 10時"_qs, u"初詣のあと歯医者？"_qs}));
    // The first match is current at once, which the key presses of the next cases build on.
    QCOMPARE(window->list()->currentIndex().row(), 0);
}

void AllMonthsSearchTest::followsTyping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QString>("count");

    QTest::newRow("one day") << u"買い物"_qs << QStringList{u"2017/04/06 (木)"_qs} << u"1 日見つかりました"_qs;
    // Letter case is kept apart, so "haisha" does not find the entry "HAISHA", while the
    // full-width spelling two rows below does.
    QTest::newRow("case counts") << u"haisha"_qs << QStringList() << u"見つかりません"_qs;
    QTest::newRow("exact case") << u"HAISHA"_qs << QStringList{u"2017/05/01 (月)"_qs} << u"1 日見つかりました"_qs;
    QTest::newRow("full-width Latin") << u"ＨＡＩＳＨＡ"_qs << QStringList{u"2017/05/01 (月)"_qs}
                                      << u"1 日見つかりました"_qs;
    // The word stands in the second line of the entry, which the list does not show but the search
    // covers.
    QTest::newRow("second line") << u"保険証"_qs << QStringList{u"2017/04/05 (水)"_qs} << u"1 日見つかりました"_qs;
    // The entry writes ｺﾞ as two half-width characters, a letter and a voicing mark, which
    // together have to match the single ご.
    QTest::newRow("hiragana finds half-width katakana")
        << u"ごみ"_qs << QStringList{u"2017/06/01 (木)"_qs} << u"1 日見つかりました"_qs;
    // What is coming: today first, then the days after it, of any month.
    QTest::newRow("nothing typed") << QString()
                                   << QStringList{u"2017/04/06 (木)"_qs, u"2017/05/01 (月)"_qs, u"2017/06/01 (木)"_qs,
                                                  u"2018/01/01 (月)"_qs}
                                   << u"これからの用事"_qs;
}

void AllMonthsSearchTest::followsTyping()
{
    QFETCH(QString, text);
    QFETCH(QStringList, days);
    QFETCH(QString, count);

    // Starts from a list of three matches, so a window that failed to follow the field would still
    // show those. For the empty row the insert adds nothing, and what is checked is the effect of
    // clear().
    window->searchFor(u"歯医者"_qs);
    window->searchField()->clear();
    window->searchField()->insert(text); // as an input method commits it
    QCOMPARE(column(window->list(), ErrandSearchModel::DateColumn), days);
    QCOMPARE(window->countLabel()->text(), count);
}

void AllMonthsSearchTest::enterAndDoubleClickChooseTheDay()
{
    QSignalSpy chosen(window.get(), &ErrandSearchWindow::dayChosen);
    window->searchFor(u"歯医者"_qs);
    // Moves from row 0 (2016/11/03) to row 1, which is 2017/04/05.
    QTest::keyClick(window->list(), Qt::Key_Down);
    QTest::keyClick(window->list(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    // takeFirst() also empties the spy, so the count further down covers new signals alone.
    QCOMPARE(chosen.takeFirst().first().toDate(), QDate(2017, 4, 5));
    QVERIFY(window->isVisible()); // stays open

    // Enter in the text field moves to the list; Enter there chooses.
    window->searchField()->setFocus();
    QTest::keyClick(window->searchField(), Qt::Key_Return);
    QTest::keyClick(window->list(), Qt::Key_Return);
    // One signal for two Enters: had the one in the text field chosen a day as well, there would
    // be two.
    QCOMPARE(chosen.size(), 1);

    // The row's rectangle is used for real mouse positions, so the window has to be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QTableView *list = window->list();
    const QRect third = list->visualRect(list->model()->index(2, ErrandSearchModel::ErrandColumn));
    // A double click is a press, a release, then the second press as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(chosen.last().first().toDate(), QDate(2018, 1, 1));
}

void AllMonthsSearchTest::whatIsComingFollowsTheDay()
{
    window->searchFor(QString());
    QCOMPARE(window->countLabel()->text(), u"これからの用事"_qs);
    QCOMPARE(window->list()->currentIndex().row(), 0);
    QCOMPARE(column(window->list(), ErrandSearchModel::DateColumn).first(), u"2017/04/06 (木)"_qs);

    // Past midnight the errand of 6 April drops out with no new search, leaving three of the four
    // rows.
    clock.turnTo(QDateTime(QDate(2017, 4, 7), QTime(0, 0)));
    QCOMPARE(column(window->list(), ErrandSearchModel::DateColumn),
             (QStringList{u"2017/05/01 (月)"_qs, u"2017/06/01 (木)"_qs, u"2018/01/01 (月)"_qs}));

    // The day after the last entry, so nothing is coming and the label says so in other words.
    clock.turnTo(QDateTime(QDate(2018, 1, 2), QTime(0, 0)));
    QCOMPARE(window->list()->model()->rowCount(), 0);
    QCOMPARE(window->countLabel()->text(), u"これからの用事はありません"_qs);

    // A text typed searches every month, the past ones too.
    window->searchField()->insert(u"歯医者"_qs);
    QCOMPARE(window->list()->model()->rowCount(), 3);
}

void AllMonthsSearchTest::readsTheFileAgainOnlyWhenItChanged()
{
    window->searchFor(u"歯"_qs);
    QCOMPARE(reads, 1);
    // A keystroke scans the errands kept.
    window->searchField()->insert(u"医"_qs);
    // Emptying the field switches to the coming errands, and that too works from the errands
    // already held.
    window->searchField()->clear();
    QCOMPARE(reads, 1);

    // A save changed the file: the next keystroke reads it again.
    version = FileVersion{.inode = 2};
    window->searchField()->insert(u"歯"_qs);
    QCOMPARE(reads, 2);

    // Closed, the window lets the errands go; opened again, it reads the file again.
    window->close();
    window->searchFor(u"歯医"_qs);
    // The version is still the one last read, so this third read comes from the closing alone.
    QCOMPARE(reads, 3);
    QCOMPARE(window->list()->model()->rowCount(), 3);
}

void AllMonthsSearchTest::screenReadersReadTheRows()
{
    window->searchFor(u"歯医者"_qs);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(window->list());
    // Stops the case here if the list offers no accessible interface, since the next lines use the
    // pointer.
    QVERIFY(table);
    QCOMPARE(table->text(QAccessible::Name), u"見つかった日"_qs);
    QVERIFY(table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 3);
    // Row 1 is the second match by date, so the cell must read as the 2017/04/05 row does on the
    // screen.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, ErrandSearchModel::DateColumn);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), u"2017/04/05 (水)"_qs);
}

QTEST_MAIN(AllMonthsSearchTest)
#include "tst_all_months_search.moc"
