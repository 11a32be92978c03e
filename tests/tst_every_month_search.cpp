/*
 * Drives the main window with real key presses and menu actions and checks the results window, the
 * editor and the errand file's content after them. Each test starts from the three errands that
 * init seeds, with today fixed at 16 December 2026, so day counts, weekdays and grid positions can
 * be written as constants. The search text goes into the main window's field first, then a key or
 * menu action opens the results window, which the tests reach through results(). Two tests seed
 * the file again after the program has started, before they open the results.
 */
#include "month_view/main_window_menu.h"
#include "search/errand_search_command.h"
#include "search/errand_search_window.h"
#include "sync/icalendar_export_command.h"
#include "window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

// Searching every month and exporting, from the main window, on the real errand file.
class EveryMonthSearchTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysOpenTheResults_data();
    void keysOpenTheResults();
    void aChosenDayOpensInItsMonth_data();
    void aChosenDayOpensInItsMonth();
    void aHundredYears();
    void emptyTextListsWhatIsComing();
    void savesWhileOpenAreFound();
    void exportWritesEveryErrand();
    void repeatDaysAreListed();

private:
    // Null until a search has opened the window, so a test must trigger one before it uses the
    // result. The window is found as a child of the main window and looked up again on each call.
    ErrandSearchWindow *results() const { return mainWindow->findChild<ErrandSearchWindow *>(); }
};

void EveryMonthSearchTest::init()
{
    // Qt Test runs init before each data row too, so a row never sees what another one saved. The
    // sections are out of date order on purpose of the checks below: the results list 2016/11/03
    // before 2017/04/05.
    errandFile->seed("[20170405]\r\nYouzi=歯医者 10時\r\n[20261216]\r\nYouzi=買い物\r\n[20161103]\r\nYouzi=歯医者\r\n");
    start(QDate(2026, 12, 16));
    mainWindow->show();
    // Key clicks and focus changes depend on an active window, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowActive(mainWindow));
}

void EveryMonthSearchTest::cleanup()
{
    stop();
}

void EveryMonthSearchTest::keysOpenTheResults_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<bool>("fromSearchField");
    QTest::newRow("Ctrl+F") << QKeyCombination(Qt::CTRL, Qt::Key_F) << false;
    QTest::newRow("Shift+Enter in the search field") << QKeyCombination(Qt::SHIFT, Qt::Key_Return) << true;
}

void EveryMonthSearchTest::keysOpenTheResults()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(bool, fromSearchField);

    // Shown in this month too: a month search would turn its day yellow.
    mainWindow->edtSearch->setText(u"買い物"_qs);
    // Ctrl+F is sent from the year field, which shows that it works away from the search field.
    // The cast gives both branches of the conditional one pointer type.
    QWidget *from = fromSearchField ? static_cast<QWidget *>(mainWindow->edtSearch) : mainWindow->edtyear;
    from->setFocus();
    QTest::keyClick(from, keys.key(), keys.keyboardModifiers());
    QVERIFY(results());
    QVERIFY(results()->isVisible());
    QCOMPARE(results()->countLabel()->text(), u"1 日見つかりました"_qs);
    // The month search did not run: no cell turned yellow.
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(cell->color() != clYellow);
    QVERIFY(boxes->boxes.isEmpty());
}

void EveryMonthSearchTest::aChosenDayOpensInItsMonth_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("stored"); // the errand of 16 December 2026 afterwards
    // Ok is no answer to the question here; it marks the row in which nothing is edited and no
    // question may appear.
    QTest::newRow("nothing unsaved") << MessageBoxAnswer::Ok << true << u"買い物"_qs;
    QTest::newRow("unsaved, はい") << MessageBoxAnswer::Yes << true << u"書きかけ"_qs;
    QTest::newRow("unsaved, いいえ") << MessageBoxAnswer::No << true << u"買い物"_qs;
    QTest::newRow("unsaved, キャンセル") << MessageBoxAnswer::Cancel << false << u"買い物"_qs;
}

void EveryMonthSearchTest::aChosenDayOpensInItsMonth()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(bool, opens);
    QFETCH(QString, stored);

    const bool unsaved = answer != MessageBoxAnswer::Ok;
    if (unsaved) {
        // The grid starts on a Sunday and 1 December 2026 is a Tuesday, so the 1st is cell 2 and
        // the 16th is cell 2 + 15 = 17.
        mainWindow->PanelTitleClick(mainWindow->DayPanels[17]);
        Form2->Memo->setPlainText(u"書きかけ"_qs);
        // Set before the day is chosen, because the recorder has to have its answer ready when the
        // question comes.
        boxes->questionAnswer = answer;
    }
    // Each cell's Tag holds its date as a number such as 20261216, so this list identifies the
    // month on display. The キャンセル row compares against it.
    QList<qint32> decemberTags;
    for (const Panel *cell : mainWindow->DayPanels)
        decemberTags << cell->Tag;
    mainWindow->edtSearch->setText(u"歯医者"_qs);
    mainWindow->menu().actions()[3]->trigger(); // すべての月から探す…
    // Guards the index used above: if the menu's order changes, this fails with the wrong entry's
    // text.
    QCOMPARE(mainWindow->menu().actions()[3]->text(), u"すべての月から探す…"_qs);
    // The matches are 2016/11/03 and 2017/04/05, oldest first. One Down moves from the first to
    // the second, and Return opens it.
    QTest::keyClick(results()->list(), Qt::Key_Down);
    QTest::keyClick(results()->list(), Qt::Key_Return);

    // Asked once, whatever the answer.
    QCOMPARE(boxes->texts(),
             unsaved ? QStringList{u"保存されていない変更があります。保存しますか？"_qs} : QStringList());
    QList<qint32> tags;
    for (const Panel *cell : mainWindow->DayPanels)
        tags << cell->Tag;
    if (opens) {
        QCOMPARE(mainWindow->edtyear->text(), u"2017"_qs);
        QCOMPARE(mainWindow->edtmon->text(), u"04"_qs);
        QCOMPARE(tags[6], 20170401); // April 2017 starts on a Saturday
        QCOMPARE(Form2->lblDay->text(), u"2017/04/05"_qs);
        QCOMPARE(Form2->Memo->toPlainText(), u"歯医者 10時"_qs);
    } else {
        // キャンセル: the fields, the grid and the editor as they were.
        QCOMPARE(mainWindow->edtyear->text(), u"2026"_qs);
        QCOMPARE(mainWindow->edtmon->text(), u"12"_qs);
        QCOMPARE(tags, decemberTags);
        QCOMPARE(Form2->lblDay->text(), u"2026/12/16"_qs);
        QCOMPARE(Form2->Memo->toPlainText(), u"書きかけ"_qs);
        QVERIFY(Form2->hasUnsavedText());
    }
    // Read from the errands themselves, not the editor: はい must have stored the edit before the
    // editor moved on, while いいえ and キャンセル leave the old text.
    QCOMPARE(program->errands.errandOf(u"20261216"_qs), stored);
    QVERIFY(results()->isVisible()); // the results stay open
}

void EveryMonthSearchTest::aHundredYears()
{
    QByteArray bytes;
    // One section for each day from 1 January 1927 to 31 December 2026: 36,500 days and 25 leap
    // days, 36,525 in all.
    for (QDate day(1927, 1, 1); day.year() < 2027; day = day.addDays(1))
        bytes +=
            "[" + day.toString(u"yyyyMMdd"_qs).toLatin1() + "]\r\nYouzi=" +
            (day.day() == 13 && day.dayOfWeek() == Qt::Friday ? QByteArray("十三日の金曜日") : QByteArray("ふだん")) +
            "\r\n";
    errandFile->seed(bytes);
    mainWindow->edtSearch->setText(u"十三日の金曜日"_qs);
    QTest::keyClick(mainWindow, Qt::Key_F, Qt::ControlModifier);
    int fridays = 0;
    // Counts the expected days independently of the seeding loop, by stepping from one 13th to the
    // next. Every month has a 13th, so addMonths never has to shorten the date.
    for (QDate day(1927, 1, 13); day.year() < 2027; day = day.addMonths(1))
        fridays += day.dayOfWeek() == Qt::Friday;
    QCOMPARE(results()->list()->model()->rowCount(), fridays);
    QCOMPARE(results()->list()->model()->index(0, 0).data().toString(), u"1927/05/13 (金)"_qs);
}

void EveryMonthSearchTest::emptyTextListsWhatIsComing()
{
    // One errand after today and one from yesterday: with an empty search text the first must be
    // listed and the second left out, along with the seeded ones of 2016 and 2017.
    program->errands.save(u"20270105"_qs, u"ゴミの日"_qs);
    program->errands.save(u"20261215"_qs, u"昨日のゴミ"_qs);
    mainWindow->edtSearch->clear();
    QTest::keyClick(mainWindow, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(results()->countLabel()->text(), u"これからの用事"_qs);
    // This pointer is used again after the text changes, so the window has to refill the same
    // model and not replace it.
    const QAbstractItemModel *list = results()->list()->model();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->index(0, 0).data().toString(), u"2026/12/16 (水)"_qs); // today
    QCOMPARE(list->index(1, 0).data().toString(), u"2027/01/05 (火)"_qs);
    // Typing searches every month, folded: the past too, and what was written in either kana.
    results()->searchField()->insert(u"ごみ"_qs); // as an input method commits it
    QCOMPARE(list->rowCount(), 2);
    // The row count is 2 before and after typing, so this row is what proves the new search ran:
    // yesterday's errand now comes first, and ごみ has matched ゴミ.
    QCOMPARE(list->index(0, 0).data().toString(), u"2026/12/15 (火)"_qs);
}

void EveryMonthSearchTest::savesWhileOpenAreFound()
{
    mainWindow->edtSearch->setText(u"歯医者"_qs);
    QTest::keyClick(mainWindow, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(results()->countLabel()->text(), u"2 日見つかりました"_qs);

    // The editor saves today's errand while the results are open: the list shows it at once, the day
    // chosen in it staying chosen; the next keystroke finds it too.
    QTest::keyClick(results()->list(), Qt::Key_Down);
    // The choice is remembered by its date, since that is what must survive when the list is
    // filled again.
    const QString chosen = results()->list()->currentIndex().siblingAtColumn(0).data().toString();
    mainWindow->PanelTitleClick(mainWindow->DayPanels[17]);
    QCOMPARE(Form2->lblDay->text(), u"2026/12/16"_qs);
    Form2->setMemoText(u"買い物のあと歯医者"_qs);
    // This click stores the memo's text; the count below goes from 2 to 3 with no key typed in the
    // results window.
    Form2->Button2->click();
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(results()->countLabel()->text(), u"3 日見つかりました"_qs);
    QCOMPARE(results()->list()->currentIndex().siblingAtColumn(0).data().toString(), chosen);
    // Deleting and retyping the last character ends with the same text but makes the window search
    // again, so the third match must also come from a fresh search.
    QTest::keyClick(results()->searchField(), Qt::Key_Backspace);
    results()->searchField()->insert(u"者"_qs);
    QCOMPARE(results()->countLabel()->text(), u"3 日見つかりました"_qs);
    QCOMPARE(results()->list()->model()->index(2, 0).data().toString(), u"2026/12/16 (水)"_qs);
}

void EveryMonthSearchTest::exportWritesEveryErrand()
{
    const QString path = errandFile->path() + u".ics"_qs;
    // The path comes from a callback, so no file dialog opens. An empty path means the user
    // cancelled: nothing is written and no box appears.
    exportErrandsAsIcalendar(mainWindow, program->errands, program->whole->repeats(), *boxes,
                             [](QWidget *) { return QString(); });
    QVERIFY(!QFile::exists(path)); // cancelled
    QVERIFY(boxes->boxes.isEmpty());
    exportErrandsAsIcalendar(mainWindow, program->errands, program->whole->repeats(), *boxes,
                             [&](QWidget *) { return path; });
    QCOMPARE(boxes->texts(), QStringList{u"3 日分の用事を %1 に書き出しました"_qs.arg(path)});
    boxes->boxes.clear();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // One event for each seeded errand, whichever month it is in.
    QCOMPARE(text.count("BEGIN:VEVENT"), 3);
    QVERIFY(text.contains("SUMMARY:歯医者 10時"));
    // The menu has the command.
    QVERIFY(std::any_of(mainWindow->menu().actions().cbegin(), mainWindow->menu().actions().cend(),
                        [](const QAction *action) { return action->text() == u"iCalendar に書き出す…"_qs; }));
}

// These tests create widgets, so they need a full QApplication.
QTEST_MAIN(EveryMonthSearchTest)
#include "tst_every_month_search.moc"

void EveryMonthSearchTest::repeatDaysAreListed()
{
    // A repeat older than every dated errand, on the 5th of each month.
    errandFile->seed("[20170405]\r\nYouzi=歯医者 10時\r\n[20261216]\r\nYouzi=買い物\r\n[20161103]\r\nYouzi=歯医者\r\n"
                     "[Repeat-00000001]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=5\r\nDTSTART=20100105\r\nUNTIL=\r\n"
                     "HOLIDAYS=KEEP\r\nEXDATE=\r\nYouzi=歯医者の予約\r\n");
    // The file was seeded again after the program started, so the search must see the new content,
    // repeat included.
    mainWindow->edtSearch->setText(u"歯医者"_qs);
    QTest::keyClick(mainWindow, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(results());

    // From the earliest dated errand (3 November 2016) to a year from today (16 December 2027): the 5th
    // of 134 months, and the two dated errands.
    const QAbstractItemModel *list = results()->list()->model();
    // 5 April 2017 has both a dated errand and a repeat day, and it counts twice: 134 + 2 = 136.
    // The repeat's days from January 2010 to October 2016 fall before the range and are left out.
    QCOMPARE(list->rowCount(), 136);
    QCOMPARE(list->index(0, 0).data().toString(), u"2016/11/03 (木)"_qs);
    QCOMPARE(list->index(1, 0).data().toString(), u"2016/11/05 (土)"_qs);
    QCOMPARE(list->index(1, 2).data().toString(), u"歯医者の予約（繰り返し）"_qs);
    // Row 135 is the last one. The next repeat day, 5 January 2028, lies past the end of the
    // range.
    QCOMPARE(list->index(135, 0).data().toString(), u"2027/12/05 (日)"_qs);
    // The note marks the repeat; it is not part of what is searched.
    results()->searchField()->setText(u"繰り返し"_qs);
    QCOMPARE(list->rowCount(), 0);
}
