/*
 * Plays the user's part in making, skipping, editing and deleting repeats, with the whole program
 * running on a seeded errand file. A test seeds the bytes first, then starts the program, opens a
 * day or the list window, and clicks the real buttons. It then compares three things that must
 * agree: the bytes in the file, the month's cells, and the lists beside the editor or in the
 * window. Message boxes are recorded in a shared fake, which also gives the prepared answer to
 * questions.
 */
#include "errand_file/errand_store.h"
#include "month_view/main_window_menu.h"
#include "month_view/month_printout.h"
#include "repeat_editing/day_repeats_panel.h"
#include "repeat_editing/repeat_dialog.h"
#include "repeat_editing/repeat_list_window.h"
#include "repeat_rules/repeat_book.h"
#include "repeat_rules/repeat_rule_words.h"
#include "ui_common/handler_guard.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// Repeats as the user makes and changes them: 「繰り返し…」 in the day editor, the list beside its
// errand, the list of every repeat, and what the month shows of them.
class RepeatEditingTest : public WindowTestCase {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check has failed,
    // so the next start() does not meet a program still running.
    void cleanup() { stop(); }

    void addsARepeatFromTheDayEditor();
    void refusesAFaultyRule_data();
    void refusesAFaultyRule();
    void skipsOneDay();
    void deletesOnlyWhenAnswered_data();
    void deletesOnlyWhenAnswered();
    void listsEveryRepeatAndEditsOne();
    void keepsAnUnreadableRepeatAsItIs();
    void neverSavesOverAChangeMadeElsewhere();
    void searchColoursTheDaysOfARepeat();

private:
    // Opens `day` of the shown month in the day editor.
    void openDay(QDate day) { mainWindow->openShownDay(day); }
    // Needs a day open in the day editor, since the new repeat takes its start from that day.
    RepeatDialog *openDialogOfNewRepeat();
    // The optional is dereferenced unchecked, so `day` must lie on the page now shown.
    Panel *cellOf(QDate day) const { return mainWindow->DayPanels[*mainWindow->shownPage().cellOf(day)]; }
    // Gives the section names in the order in which the book holds its repeats.
    QStringList repeatSections() const
    {
        QStringList sections;
        for (const KeptRepeat &repeat : program->whole->repeats().all())
            sections << repeat.section;
        return sections;
    }
};

namespace {

// A monthly repeat on the 25th that moves before days off, kept as the program keeps one.
const QByteArray payday = "[Repeat-0000abcd]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=25\r\nDTSTART=20260125\r\nUNTIL=\r\n"
                          "HOLIDAYS=PREVIOUS\r\nEXDATE=\r\nYouzi=給料日\r\n";

// Clears every box first, because a new repeat comes with its start's weekday already ticked.
// Indexes count from 0: with the boxes from weekdayBoxes(), 1 and 4 are Tuesday and Friday, and an
// empty list leaves no weekday at all.
void tick(const QList<QCheckBox *> &boxes, std::initializer_list<int> indexes)
{
    for (QCheckBox *box : boxes)
        box->setChecked(false);
    for (const int index : indexes)
        boxes[index]->setChecked(true);
}

QList<QCheckBox *> weekdayBoxes(const RepeatDialog &dialog)
{
    QList<QCheckBox *> boxes;
    // The object names end in the numbers of Qt::DayOfWeek, 1 for Monday to 7 for Sunday, so a
    // box's index in the list is its weekday number less one.
    for (int day = 1; day <= 7; ++day)
        boxes << dialog.findChild<QCheckBox *>(u"weekday%1"_s.arg(day));
    return boxes;
}

// The caption must match to the last character, the ellipsis included; a null pointer comes back
// when no action has it.
QAction *menuCommand(TForm1 &window, const QString &caption)
{
    for (QAction *action : window.menu().actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

} // namespace

RepeatDialog *RepeatEditingTest::openDialogOfNewRepeat()
{
    // The click returns while the dialog is still open, which lets the test go on to fill it in.
    // It is looked up as a child of the editor, its parent.
    Form2->repeatButton->click();
    return Form2->findChild<RepeatDialog *>();
}

void RepeatEditingTest::addsARepeatFromTheDayEditor()
{
    // The file is filled before start(), so the program reads it as it comes up.
    errandFile->seed("[20261201]\r\nYouzi=会議\r\n");
    start();
    openDay(QDate(2026, 12, 1));
    QVERIFY(Form2->dayRepeats->isHidden());

    RepeatDialog *dialog = openDialogOfNewRepeat();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"繰り返しの用事"_s);
    // A new repeat starts on the editor's day, on its weekday.
    QCOMPARE(dialog->rule().start, QDate(2026, 12, 1));
    QCOMPARE(dialog->rule().weekdays, QList{Qt::Tuesday});

    dialog->findChild<QPlainTextEdit *>(u"repeatText"_s)->setPlainText(u"燃えるゴミ"_s);
    // Replaces the Tuesday that the dialog ticked by itself with Tuesday and Friday; the file must
    // then say BYDAY=TU,FR.
    tick(weekdayBoxes(*dialog), {1, 4});
    dialog->findChild<QPushButton *>(u"saveRepeat"_s)->click();
    // findChild goes on seeing the dialog until it is destroyed, which can take a turn of the
    // event loop, so this check is tried again until it holds.
    QTRY_VERIFY(!Form2->findChild<RepeatDialog *>());
    QVERIFY(boxes->boxes.isEmpty());

    // The day's own errand keeps every byte; the repeat follows it in a section of its own.
    const QByteArray bytes = errandFile->bytes();
    QVERIFY2(bytes.startsWith("[20261201]\r\nYouzi=会議\r\n[Repeat-"), bytes.constData());
    QVERIFY(bytes.contains("RRULE=FREQ=WEEKLY;BYDAY=TU,FR\r\n"));
    QVERIFY(bytes.contains("Youzi=燃えるゴミ\r\n"));

    // Tuesdays and Fridays show it; the 1st shows it after its own errand.
    QCOMPARE(cellOf(QDate(2026, 12, 4))->repeats(), QStringList{u"燃えるゴミ"_s});
    QCOMPARE(cellOf(QDate(2026, 12, 3))->repeats(), QStringList());
    QVERIFY(cellOf(QDate(2026, 12, 4))->hasErrandMark());
    QCOMPARE(cellOf(QDate(2026, 12, 1))->toolTip(), u"会議\n燃えるゴミ（繰り返し）"_s);
    QVERIFY(cellOf(QDate(2026, 12, 4))->accessibleDescription().contains(u"燃えるゴミ（繰り返し）"_s));
    // The editor lists it beside the errand, which stays as it was.
    QVERIFY(Form2->dayRepeats->isVisibleTo(Form2));
    QCOMPARE(Form2->dayRepeats->list()->count(), 1);
    QCOMPARE(Form2->dayRepeats->list()->item(0)->text(), u"燃えるゴミ"_s);
    QCOMPARE(Form2->memoText(), u"会議"_s);
    // The printout holds them as the cells do.
    const std::optional<PrintedMonth> printed =
        printedMonthOf(mainWindow->shownPage(), program->errands, program->whole->repeats(), false);
    QVERIFY(printed);
    // The printout's errands count from 0 for the 1st: index 3 is Friday the 4th, and index 2 is
    // Thursday the 3rd, which has nothing. Text and repeat are joined with CRLF here, while the
    // tooltip above uses a plain line break and adds （繰り返し）.
    QCOMPARE(printed->errands[0], u"会議\r\n燃えるゴミ"_s);
    QCOMPARE(printed->errands[3], u"燃えるゴミ"_s);
    QCOMPARE(printed->errands[2], QString());
}

void RepeatEditingTest::refusesAFaultyRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anyWeekday");
    QTest::addColumn<bool>("endBeforeStart");

    QTest::newRow("no text") << QString() << true << false;
    // The last character is the full-width space, which has to count as blank just as the ASCII
    // one does.
    QTest::newRow("only spaces and line breaks") << u" \n　"_s << true << false;
    QTest::newRow("no weekday") << u"燃えるゴミ"_s << false << false;
    QTest::newRow("end before start") << u"燃えるゴミ"_s << true << true;
}

void RepeatEditingTest::refusesAFaultyRule()
{
    QFETCH(QString, text);
    QFETCH(bool, anyWeekday);
    QFETCH(bool, endBeforeStart);

    errandFile->seed("[20261201]\r\nYouzi=会議\r\n");
    start();
    openDay(QDate(2026, 12, 1));
    RepeatDialog *dialog = openDialogOfNewRepeat();
    dialog->findChild<QPlainTextEdit *>(u"repeatText"_s)->setPlainText(text);
    // Unticks the weekday the dialog starts with; without this the rule would have Tuesday and be
    // accepted.
    if (!anyWeekday)
        tick(weekdayBoxes(*dialog), {});
    if (endBeforeStart) {
        dialog->findChild<QRadioButton *>(u"endOn"_s)->setChecked(true);
        // One day before the start, 1 December, which the dialog took from the open day.
        dialog->findChild<QDateEdit *>(u"repeatEnd"_s)->setDate(QDate(2026, 11, 30));
    }
    // The sentence is taken from the rule as the dialog holds it, so the message box below is
    // compared with the fault of that same rule. The check that it is not empty keeps the row from
    // passing with a good rule.
    const QString fault = ruleFault(dialog->rule());
    QVERIFY(!fault.isEmpty());

    dialog->findChild<QPushButton *>(u"saveRepeat"_s)->click();
    // Said in a sentence; nothing saved, and the dialog stays for the user to mend the rule.
    QCOMPARE(boxes->texts(), QStringList{errorDisplayText(fault)});
    QCOMPARE(errandFile->bytes(), "[20261201]\r\nYouzi=会議\r\n"_ba);
    QVERIFY(dialog->isVisible());
}

void RepeatEditingTest::skipsOneDay()
{
    errandFile->seed(payday);
    start();
    // 25 December 2026 is a Friday: the repeat falls on it.
    openDay(QDate(2026, 12, 25));
    QCOMPARE(Form2->dayRepeats->list()->count(), 1);
    Form2->findChild<QPushButton *>(u"skipRepeatDay"_s)->click();

    QVERIFY(boxes->boxes.isEmpty());
    // The day is left out by a date in EXDATE, while the rule itself stays as it was.
    QVERIFY(errandFile->bytes().contains("EXDATE=20261225\r\n"));
    QCOMPARE(cellOf(QDate(2026, 12, 25))->repeats(), QStringList());
    // The repeat was the single entry for this day, so the list beside the errand has nothing left
    // to show and hides.
    QVERIFY(Form2->dayRepeats->isHidden());
    // Other months keep it.
    QCOMPARE(program->whole->repeats().onDay(QDate(2027, 1, 25)).size(), 1);
}

void RepeatEditingTest::deletesOnlyWhenAnswered_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("削除する") << MessageBoxAnswer::Yes << true;
    QTest::newRow("キャンセル") << MessageBoxAnswer::Cancel << false;
}

void RepeatEditingTest::deletesOnlyWhenAnswered()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(bool, deleted);

    // Errands stand on both sides of the repeat, so the comparison shows that deleting takes out
    // the repeat's section and not a byte of its neighbours.
    const QByteArray before = "[20261224]\r\nYouzi=クリスマスイブ\r\n" + payday + "[20261226]\r\nYouzi=大掃除\r\n";
    errandFile->seed(before);
    start();
    openDay(QDate(2026, 12, 25));
    // The fake box answers during the click, so the answer must be in place before it.
    boxes->questionAnswer = answer;
    Form2->findChild<QPushButton *>(u"deleteRepeat"_s)->click();

    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes[0].text, u"繰り返しの用事「給料日」を削除しますか？"_s);
    QCOMPARE(errandFile->bytes(),
             deleted ? "[20261224]\r\nYouzi=クリスマスイブ\r\n[20261226]\r\nYouzi=大掃除\r\n"_ba : before);
    // The repeat was all that marked this cell, as the 25th has no errand of its own.
    QCOMPARE(cellOf(QDate(2026, 12, 25))->hasErrandMark(), !deleted);
}

void RepeatEditingTest::listsEveryRepeatAndEditsOne()
{
    errandFile->seed(payday);
    start();
    QAction *command = menuCommand(*mainWindow, u"繰り返しの用事の一覧…"_s);
    QVERIFY(command);
    command->trigger();
    RepeatListWindow *list = program->whole->repeatList();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->table()->rowCount(), 1);
    QCOMPARE(list->table()->item(0, 0)->text(), u"給料日"_s);
    QCOMPARE(list->table()->item(0, 1)->text(), u"毎月25日（土日祝なら前の平日）"_s);

    list->findChild<QPushButton *>(u"editRepeat"_s)->click();
    auto *dialog = list->findChild<RepeatDialog *>();
    QVERIFY(dialog);
    // This choice is written to the file as BYMONTHDAY=-1, the last day of whatever month it is.
    dialog->findChild<QComboBox *>(u"monthDay"_s)->setCurrentIndex(31); // 末日
    dialog->findChild<QPlainTextEdit *>(u"repeatText"_s)->setPlainText(u"家賃"_s);
    dialog->findChild<QPushButton *>(u"saveRepeat"_s)->click();
    QTRY_VERIFY(!list->findChild<RepeatDialog *>());

    // An edit rewrites the section under its old name, Repeat-0000abcd. The start, the holiday
    // handling and the empty keys come through unchanged; the rule and the text are the two values
    // that differ.
    QCOMPARE(errandFile->bytes(), "[Repeat-0000abcd]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=-1\r\nDTSTART=20260125\r\n"
                                  "UNTIL=\r\nHOLIDAYS=PREVIOUS\r\nEXDATE=\r\nYouzi=家賃\r\n"_ba);
    QCOMPARE(list->table()->item(0, 0)->text(), u"家賃"_s);
    // 31 December 2026 is a Thursday.
    QCOMPARE(cellOf(QDate(2026, 12, 31))->repeats(), QStringList{u"家賃"_s});
    // The 25th has to lose the old occurrence, or the month would show the repeat on both its
    // former and its new day.
    QCOMPARE(cellOf(QDate(2026, 12, 25))->repeats(), QStringList());
}

void RepeatEditingTest::keepsAnUnreadableRepeatAsItIs()
{
    // Hourly repeats are not among the rules the program reads. The list still shows the section,
    // so the user can see that it is there.
    const QByteArray unreadable = "[Repeat-feedbeef]\r\nRRULE=FREQ=HOURLY;BYHOUR=9\r\nDTSTART=20260101\r\nYouzi=薬\r\n";
    errandFile->seed(unreadable);
    start();
    menuCommand(*mainWindow, u"繰り返しの用事の一覧…"_s)->trigger();
    RepeatListWindow *list = program->whole->repeatList();
    QCOMPARE(list->table()->item(0, 1)->text(), u"読めない繰り返し"_s);

    list->findChild<QPushButton *>(u"editRepeat"_s)->click();
    // No dialog may open, since saving from one would replace a rule the program could not read.
    // The user gets one message box instead.
    QVERIFY(!list->findChild<RepeatDialog *>());
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(errandFile->bytes(), unreadable);
    // A day's save elsewhere in the file leaves it as it was.
    program->errands.save(u"20261216"_s, u"会議"_s);
    QVERIFY(errandFile->bytes().startsWith(unreadable));
}

void RepeatEditingTest::neverSavesOverAChangeMadeElsewhere()
{
    errandFile->seed(payday);
    start();
    openDay(QDate(2026, 12, 25));
    Form2->findChild<QPushButton *>(u"editRepeat"_s)->click();
    auto *dialog = Form2->findChild<RepeatDialog *>();
    QVERIFY(dialog);

    // Another copy of the program changes the repeat's text meanwhile.
    QByteArray changed = payday;
    changed.replace("給料日", "給料日（振込）");
    // Seeding again changes the file behind the running program, while the dialog still holds the
    // repeat as it was when it was opened.
    errandFile->seed(changed);

    dialog->findChild<QPlainTextEdit *>(u"repeatText"_s)->setPlainText(u"ボーナス"_s);
    dialog->findChild<QPushButton *>(u"saveRepeat"_s)->click();
    // The save is refused with one message, and the file keeps the other copy's text; ボーナス is not
    // written.
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(errandFile->bytes(), changed);
    // The editor lists the repeat as it is now.
    QCOMPARE(Form2->dayRepeats->list()->item(0)->text(), u"給料日（振込）"_s);
}

void RepeatEditingTest::searchColoursTheDaysOfARepeat()
{
    // The 3rd, a Thursday, matches through its own errand ゴミ当番の相談 and the Tuesdays through the
    // repeat, so the result shows both kinds of match. The section leaves out UNTIL and EXDATE,
    // which a readable repeat may do.
    errandFile->seed("[20261203]\r\nYouzi=ゴミ当番の相談\r\n"
                     "[Repeat-00000001]\r\nRRULE=FREQ=WEEKLY;BYDAY=TU\r\nDTSTART=20261201\r\nHOLIDAYS=KEEP\r\n"
                     "Youzi=燃えるゴミ\r\n");
    start();
    mainWindow->edtSearch->setText(u"ゴミ"_s);
    mainWindow->Button3->click();

    QList<int> yellowDays;
    for (const QDate day : mainWindow->shownPage().days())
        if (cellOf(day)->color() == clYellow)
            yellowDays << day.day();
    QCOMPARE(yellowDays, (QList<int>{1, 3, 8, 15, 22, 29}));
}

QTEST_MAIN(RepeatEditingTest)
#include "tst_repeat_editing.moc"
