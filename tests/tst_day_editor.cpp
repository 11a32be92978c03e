/*
 * Opens days from the month grid by click, key press or direct call, then checks the editor's
 * date, its text, the message boxes and what reached the errand file. A typical test renders June
 * 2026 with juneCell, opens a cell, edits Memo, saves with Button2 and compares widgets or stored
 * text. The fixture's boxes object records each message and answers the question about unsaved
 * text, so questionAnswer has to be set before the step that asks. The program is started before
 * and stopped after every test and data row, so the tests do not depend on each other's order.
 */
#include "day_editor/unit2.h"
#include "errand_fixture.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Qt Test finds the tests through the meta-object: a private slot is a test, except init and
// cleanup, which run around each test and row, and the _data slots, which fill the table for the
// slot of the same name. juneCell is an ordinary private method, so it is not run as a test.
class DayEditorTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensTheDayClicked();
    void dayNeverSavedOpensEmpty();
    void cellOpensTheDayItShows_data();
    void cellOpensTheDayItShows();
    void yearBelowOneThousandOpensItsOwnSection();
    void emptyCellLeavesTheEditor_data();
    void emptyCellLeavesTheEditor();
    void savesAndReopensAfterRestart();
    void typedLineBreaksAreLineBreaks();
    void saveTwiceKeepsOneValue();
    void refusedSaveKeepsTheText();
    void convertsLineBreakMarkers_data();
    void convertsLineBreakMarkers();
    void convertingWithoutMarkerKeepsCaret();
    void keyboardOpensADay_data();
    void keyboardOpensADay();
    void windowLayout();
    void panelControls_data();
    void panelControls();
    void unsavedTextAsksBeforeOpening_data();
    void unsavedTextAsksBeforeOpening();
    void noQuestionWithoutChanges();
    void failedSaveStopsTheOpening();
    void closingTheMainWindowAsks_data();
    void closingTheMainWindowAsks();
    void editorKeyboard();
    void screenReaderHearsTheDate();

private:
    // Renders June 2026 (starts on Monday: day d at index d) and returns the cell showing `day`.
    Panel *juneCell(int day);
};

void DayEditorTest::init()
{
    // The date lies in the month that juneCell renders. savesAndReopensAfterRestart passes the
    // same one when it starts the program again and relies on that.
    start(QDate(2026, 6, 3));
}

void DayEditorTest::cleanup()
{
    stop();
}

// Renders on every call, so a test that opens several days may call it again and again. Index 0 is
// the empty cell before Monday the 1st, which is why the index equals the day. The assertion
// guards that rule, but only in builds where Q_ASSERT is active.
Panel *DayEditorTest::juneCell(int day)
{
    renderMonth(*mainWindow, u"2026"_qs, u"6"_qs);
    Panel *cell = mainWindow->DayPanels[day];
    Q_ASSERT(cell->caption() == QString::number(day));
    return cell;
}

void DayEditorTest::opensTheDayClicked()
{
    errandFile->seed("[20260616]\r\nYouzi=歯医者 15時\r\n");
    QTest::mouseClick(juneCell(16), Qt::LeftButton);

    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(Form2->lblDay->text(), u"2026/06/16"_qs);
    // Sized to its text, at 15 pixels.
    QCOMPARE(Form2->lblDay->geometry(), QRect(23, 32, Form2->lblDay->sizeHint().width(), 18));
    QCOMPARE(Form2->lblDay->font().pixelSize(), 15);
    // The same date in eight digits, which is also the name of the section seeded above.
    QCOMPARE(Form2->dayHint(), u"20260616"_qs);
    QCOMPARE(Form2->Memo->toPlainText(), u"歯医者 15時"_qs);
    QVERIFY(Form2->isVisible());
    // The section name is a property of the label, never a tooltip.
    QCOMPARE(Form2->lblDay->toolTip(), QString());
}

void DayEditorTest::dayNeverSavedOpensEmpty()
{
    // This text is put in before a day has been opened. Opening the 3rd must replace it, and the
    // box list checked further down shows that no question was asked on the way.
    Form2->setMemoText(u"前の日の書きかけ"_qs);
    mainWindow->PanelTitleClick(juneCell(3));
    QCOMPARE(Form2->Memo->toPlainText(), QString());
    // Opening a day only reads: the file must not come into being before the first save.
    QVERIFY(!QFileInfo::exists(errandFile->path()));

    // Saving an empty text still creates the day's section.
    Form2->Button2->click();
    QVERIFY(boxes->boxes.isEmpty());
    QVERIFY(errandFile->bytes().contains("[20260603]"));
}

void DayEditorTest::cellOpensTheDayItShows_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");

    // The grid shows June 2026; the fields were changed since, without "カレンダーを見る".
    QTest::newRow("after 次月") << u"2026"_qs << u"7"_qs;
    // The test clicks the 30th. Working from the fields, July would give a valid but wrong
    // 2026/07/30, February has no such day, and the last two rows hold no readable number, so each
    // row fails in its own way if the fields are used.
    QTest::newRow("month without a 30th") << u"2026"_qs << u"2"_qs;
    QTest::newRow("year not a number") << u"2026年"_qs << u"6"_qs;
    QTest::newRow("fields emptied") << QString() << QString();
}

void DayEditorTest::cellOpensTheDayItShows()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    // The cell has to be fetched before the fields are changed, because juneCell renders June 2026
    // again and would undo the mismatch under test.
    Panel *cell = juneCell(30);
    mainWindow->edtyear->setText(year);
    mainWindow->edtmon->setText(month);

    QTest::mouseClick(cell, Qt::LeftButton);
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(Form2->lblDay->text(), u"2026/06/30"_qs);
    QCOMPARE(Form2->dayHint(), u"20260630"_qs);
    // Opening a day must not write the cell's month back into the fields, even when they hold
    // something unreadable.
    QCOMPARE(mainWindow->edtyear->text(), year);
    QCOMPARE(mainWindow->edtmon->text(), month);

    // Saving must use the date of the opened cell as well, not only the label: the section written
    // is that of 30 June.
    Form2->Memo->setPlainText(u"月末の支払い"_qs);
    Form2->Button2->click();
    QVERIFY(errandFile->bytes().contains("[20260630]"));
}

void DayEditorTest::yearBelowOneThousandOpensItsOwnSection()
{
    // "-5" renders June of the year 5; its cells open that year's days.
    renderMonth(*mainWindow, u"-5"_qs, u"6"_qs);
    // The rule that day d sits at index d belongs to June 2026, so the cell is looked up by its
    // caption here. Every month has a 16th, so the search finds one and the result can be
    // dereferenced.
    Panel *cell = *std::find_if(mainWindow->DayPanels.begin(), mainWindow->DayPanels.end(),
                                [](Panel *p) { return p->caption() == u"16"_qs; });
    QTest::mouseClick(cell, Qt::LeftButton);
    QVERIFY(boxes->boxes.isEmpty());
    // The year is padded to four digits, 5 becoming 0005, so the section name keeps its eight
    // digits.
    QCOMPARE(Form2->lblDay->text(), u"0005/06/16"_qs);
    QCOMPARE(Form2->dayHint(), u"00050616"_qs);
}

void DayEditorTest::emptyCellLeavesTheEditor_data()
{
    QTest::addColumn<int>("cellIndex");
    QTest::addColumn<QString>("message");

    // June 2026 fills indexes 1 to 30, so index 0 and index 41, the last of the grid, have no
    // caption. The expected message quotes that empty caption as something that is not an integer.
    QTest::newRow("empty cell before the 1st") << 0 << u"'' は整数ではありません."_qs;
    QTest::newRow("empty last cell") << 41 << u"'' は整数ではありません."_qs;
}

void DayEditorTest::emptyCellLeavesTheEditor()
{
    QFETCH(int, cellIndex);
    QFETCH(QString, message);

    // The stored text differs from the one put into the editor below. If the failed click loaded
    // the day again, Memo would show "five" and not "unsaved".
    errandFile->seed("[20260605]\nYouzi=five\n");
    mainWindow->PanelTitleClick(juneCell(5));
    Form2->setMemoText(u"unsaved"_qs);

    // The empty cell fails before any question about the unsaved text.
    QTest::mouseClick(mainWindow->DayPanels[cellIndex], Qt::LeftButton);
    QCOMPARE(boxes->texts(), QStringList{message});
    QCOMPARE(Form2->Memo->toPlainText(), u"unsaved"_qs);
    QCOMPARE(Form2->lblDay->text(), u"2026/06/05"_qs);
    QCOMPARE(Form2->dayHint(), u"20260605"_qs);
}

void DayEditorTest::savesAndReopensAfterRestart()
{
    mainWindow->PanelTitleClick(juneCell(16));
    // Each part of this text is easily lost in a file made of sections: a line that looks like a
    // section header, leading spaces, a no-break space and a space at the very end. The escape
    // takes exactly four hex digits, so the 1 after it is an ordinary digit.
    Form2->Memo->setPlainText(u"買い物\n[20260101]\n  牛乳\u00A01本 "_qs);
    Form2->Button2->click();
    QVERIFY(boxes->boxes.isEmpty());

    // A new start of the program: fresh windows, the same errand file.
    start(QDate(2026, 6, 3));
    // No month is rendered here: the new window is expected to show the month of its start date
    // already, with the 16th at index 16.
    mainWindow->PanelTitleClick(mainWindow->DayPanels[16]);
    // Compared through memoText, which gives line breaks as CRLF. QPlainTextEdit's toPlainText
    // turns a no-break space into a plain space, so it could not show whether that character
    // survived.
    QCOMPARE(Form2->memoText(), u"買い物\r\n[20260101]\r\n  牛乳\u00A01本 "_qs);
}

void DayEditorTest::typedLineBreaksAreLineBreaks()
{
    mainWindow->PanelTitleClick(juneCell(16));
    QTest::keyClicks(Form2->Memo, u"a"_qs);
    QTest::keyClick(Form2->Memo, Qt::Key_Return);
    QTest::keyClicks(Form2->Memo, u"b"_qs);
    // Shift+Enter makes the text control insert a line separator, U+2028, and not a new paragraph.
    // memoText has to give both kinds of break as CRLF, or the stored text would depend on which
    // key was used.
    QTest::keyClick(Form2->Memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(Form2->Memo, u"c"_qs);
    QCOMPARE(Form2->memoText(), u"a\r\nb\r\nc"_qs);
}

void DayEditorTest::saveTwiceKeepsOneValue()
{
    mainWindow->PanelTitleClick(juneCell(16));
    Form2->Memo->setPlainText(u"first"_qs);
    Form2->Button2->click();
    Form2->Memo->setPlainText(u"second"_qs);
    Form2->Button2->click();

    const QByteArray bytes = errandFile->bytes();
    // Section and key are counted separately: a save that appended would repeat one or the other,
    // while the text could still read back correctly.
    QCOMPARE(bytes.count("[20260616]"), 1);
    QCOMPARE(bytes.count("Youzi="), 1);
    QVERIFY(bytes.contains("Youzi=second"));
}

void DayEditorTest::refusedSaveKeepsTheText()
{
    // A folder where the errand file should be: no user can write the file there.
    QVERIFY(QDir().mkpath(errandFile->path()));
    mainWindow->PanelTitleClick(juneCell(16));
    Form2->Memo->setPlainText(u"大事な用事"_qs);
    Form2->Button2->click();

    // Exactly one box is expected, so opening the day with the folder already in place reports
    // nothing and the message comes from the save alone.
    QCOMPARE(boxes->texts(),
             QStringList{errandFile->path() + u" に書き込めません.\n"
                                              u"同じ名前のフォルダーか、通常のファイルでないものがあります."_qs});
    QCOMPARE(Form2->Memo->toPlainText(), u"大事な用事"_qs);
}

void DayEditorTest::convertsLineBreakMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");

    QTest::newRow("aBRb") << u"aBRb"_qs << u"a\nb"_qs;
    // Markers that touch are converted one by one, and upper and lower case count alike.
    QTest::newRow("BRbr") << u"BRbr"_qs << u"\n\n"_qs;
    QTest::newRow("mixed case") << u"xBryBRzbR"_qs << u"x\ny\nz\n"_qs;
    // Matching goes from the left and uses each letter once: the first two letters of "BRR" become
    // the break and the last R stays as text.
    QTest::newRow("no overlap") << u"BRR"_qs << u"\nR"_qs;
    QTest::newRow("other letters keep case") << u"AbrC"_qs << u"A\nC"_qs;
    QTest::newRow("existing lines kept") << u"一行目\nbrニ行目"_qs << u"一行目\n\nニ行目"_qs;
    QTest::newRow("full-width is no marker") << u"ＢＲ"_qs << u"ＢＲ"_qs;
    QTest::newRow("other characters kept") << u"a\u00A0b\tcBR"_qs << u"a\u00A0b\tc\n"_qs;
}

void DayEditorTest::convertsLineBreakMarkers()
{
    QFETCH(QString, text);
    QFETCH(QString, converted);
    Form2->Memo->setPlainText(text);
    Form2->Button1->click();
    // The table writes a break as a single \n, while memoText returns CRLF. The expected text is
    // widened in a copy, since replace changes the string it is called on.
    QCOMPARE(Form2->memoText(), QString(converted).replace(u'\n', u"\r\n"_qs));
    // Converting works on the editor's text only; the file appears with a save.
    QVERIFY(!QFileInfo::exists(errandFile->path()));
}

void DayEditorTest::convertingWithoutMarkerKeepsCaret()
{
    Form2->Memo->setPlainText(u"no marker here"_qs);
    QTextCursor cursor = Form2->Memo->textCursor();
    // Position 3 is neither the start nor the end of the text, the places where a caret usually
    // lands when the whole text is set again, so a needless rewrite would be noticed.
    cursor.setPosition(3);
    Form2->Memo->setTextCursor(cursor);
    Form2->Button1->click();
    QCOMPARE(Form2->Memo->textCursor().position(), 3);
    QCOMPARE(Form2->Memo->toPlainText(), u"no marker here"_qs);
}

void DayEditorTest::keyboardOpensADay_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void DayEditorTest::keyboardOpensADay()
{
    QFETCH(int, key);
    Panel *cell = juneCell(16);
    // Cells that show a day are tab stops after the buttons; empty ones are not.
    QVERIFY(cell->focusPolicy() & Qt::TabFocus);
    QVERIFY(!(mainWindow->DayPanels[0]->focusPolicy() & Qt::TabFocus));
    // The focus chain is a ring that also holds widgets Tab passes over, so the loop skips those.
    // It ends because the check above has shown that at least one cell accepts Tab. The first stop
    // has to be index 1, the 1st of June, as index 0 is empty.
    QWidget *afterButtons = mainWindow->Button5->nextInFocusChain();
    while (!(afterButtons->focusPolicy() & Qt::TabFocus))
        afterButtons = afterButtons->nextInFocusChain();
    QCOMPARE(afterButtons, mainWindow->DayPanels[1]);

    QTest::keyClick(cell, Qt::Key(key));
    QVERIFY(boxes->boxes.isEmpty());
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->lblDay->text(), u"2026/06/16"_qs);
}

void DayEditorTest::windowLayout()
{
    QCOMPARE(Form2->windowTitle(), QString());
    QCOMPARE(Form2->size(), QSize(794, 495));
    // The editor is a window of its own although it has a parent. Through that parent, Qt deletes
    // it together with the main window.
    QVERIFY(Form2->isWindow());
    QCOMPARE(Form2->parentWidget(), mainWindow);
    QCOMPARE(Form2->Panel1->height(), 169);
    QCOMPARE(Form2->btnTime->geometry(), QRect(424, 94, 75, 25));
    QCOMPARE(Form2->Button2->text(), u"内容を保存する"_qs);
    QCOMPARE(Form2->lblTime->text(), u"00:00:00"_qs);
    QCOMPARE(Form2->Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Form2->Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Form2->Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Tab stops in the top panel, then the editor.
    QList<QWidget *> stops;
    // Walks the ring from the widget after edtTime and stops on coming back to it or after five
    // stops. Memo is the fifth, so what follows it is not looked at here; editorKeyboard checks
    // that part.
    for (QWidget *w = Form2->edtTime->nextInFocusChain(); w != Form2->edtTime && stops.size() < 5;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
    QCOMPARE(stops, QList<QWidget *>({Form2->btnTime, Form2->Button2, Form2->btnReset, Form2->Button1, Form2->Memo}));
    QVERIFY(!Form2->isVisible());
}

// Only Yes changes what is stored for the 5th, and only Cancel keeps the old date and text on
// screen. Yes and No look the same in the window, so the stored text is what tells them apart.
void DayEditorTest::unsavedTextAsksBeforeOpening_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<QString>("storedOnThe5th");
    QTest::addColumn<QString>("shownDay");
    QTest::addColumn<QString>("shownText");

    QTest::newRow("はい saves, then opens")
        << MessageBoxAnswer::Yes << u"書きかけ"_qs << u"2026/06/07"_qs << u"seven"_qs;
    QTest::newRow("いいえ drops, then opens") << MessageBoxAnswer::No << u"five"_qs << u"2026/06/07"_qs << u"seven"_qs;
    QTest::newRow("キャンセル stays") << MessageBoxAnswer::Cancel << u"five"_qs << u"2026/06/05"_qs << u"書きかけ"_qs;
}

void DayEditorTest::unsavedTextAsksBeforeOpening()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(QString, storedOnThe5th);
    QFETCH(QString, shownDay);
    QFETCH(QString, shownText);

    errandFile->seed("[20260605]\nYouzi=five\n[20260607]\nYouzi=seven\n");
    mainWindow->PanelTitleClick(juneCell(5));
    Form2->Memo->setPlainText(u"書きかけ"_qs);
    // Has to be set before the click, because the question is asked and answered while the click
    // is being handled.
    boxes->questionAnswer = answer;

    QTest::mouseClick(mainWindow->DayPanels[7], Qt::LeftButton);
    QCOMPARE(boxes->texts(), QStringList{u"保存されていない変更があります。保存しますか？"_qs});
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Question);
    QCOMPARE(Form2->lblDay->text(), shownDay);
    QCOMPARE(Form2->Memo->toPlainText(), shownText);
    // Reads the file through a store made for this check, so the result does not rest on anything
    // the editor still holds.
    QCOMPARE(ErrandStore(errandFile->path()).errandOf(u"20260605"_qs), storedOnThe5th);
}

void DayEditorTest::noQuestionWithoutChanges()
{
    // The seeded value contains the line separator U+2028. Opening the 5th and moving on without
    // an edit must not count as a change, in whatever form the editor holds that break.
    errandFile->seed("[20260605]\r\nYouzi=a\u2028b\r\n");
    mainWindow->PanelTitleClick(juneCell(5));
    mainWindow->PanelTitleClick(juneCell(7));
    // Typed and saved: nothing is unsaved any more.
    Form2->Memo->setPlainText(u"line 1\nline 2"_qs);
    Form2->Button2->click();
    mainWindow->PanelTitleClick(juneCell(5));
    // A text with a line break read from the file is not a change either.
    mainWindow->PanelTitleClick(juneCell(7));
    QVERIFY(boxes->boxes.isEmpty());

    // "変換" changes the text: that is unsaved.
    Form2->Memo->setPlainText(u"aBRb"_qs);
    // Saving the text with its marker first leaves the conversion as the only unsaved change, so
    // the question below can have no other cause.
    Form2->Button2->click();
    Form2->Button1->click();
    mainWindow->PanelTitleClick(juneCell(5));
    QCOMPARE(boxes->texts(), QStringList{u"保存されていない変更があります。保存しますか？"_qs});
}

void DayEditorTest::failedSaveStopsTheOpening()
{
    // The day is opened while the path is still free; the folder is put there afterwards, so only
    // the save meets it.
    mainWindow->PanelTitleClick(juneCell(5));
    Form2->Memo->setPlainText(u"大事な用事"_qs);
    // A folder where the errand file should be: the save is refused.
    QVERIFY(QDir().mkpath(errandFile->path()));
    boxes->questionAnswer = MessageBoxAnswer::Yes;

    QTest::mouseClick(mainWindow->DayPanels[7], Qt::LeftButton);
    // The question comes first and the error second. Since the save failed, the 7th must not be
    // opened, or the only copy of the text would be lost.
    QCOMPARE(boxes->boxes.size(), 2);
    QCOMPARE(boxes->boxes[1].kind, MessageBoxKind::Error);
    QVERIFY(boxes->boxes[1].text.startsWith(errandFile->path() + u" に書き込めません."_qs));
    QCOMPARE(Form2->lblDay->text(), u"2026/06/05"_qs);
    QCOMPARE(Form2->dayHint(), u"20260605"_qs);
    QCOMPARE(Form2->Memo->toPlainText(), u"大事な用事"_qs);
}

void DayEditorTest::closingTheMainWindowAsks_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<bool>("refuseTheSave");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");

    QTest::newRow("はい") << MessageBoxAnswer::Yes << false << true << u"書きかけ"_qs;
    QTest::newRow("いいえ") << MessageBoxAnswer::No << false << true << u"five"_qs;
    QTest::newRow("キャンセル") << MessageBoxAnswer::Cancel << false << false << u"five"_qs;
    // With a folder at the file's path there is no stored text to read, so the store is expected
    // to give an empty string.
    QTest::newRow("はい, save refused") << MessageBoxAnswer::Yes << true << false << QString();
}

void DayEditorTest::closingTheMainWindowAsks()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(bool, refuseTheSave);
    QFETCH(bool, closes);
    QFETCH(QString, stored);

    // The file is not seeded when the save is to be refused, because mkpath could not create a
    // folder where a file already stands.
    if (!refuseTheSave)
        errandFile->seed("[20260605]\nYouzi=five\n");
    mainWindow->show();
    mainWindow->PanelTitleClick(juneCell(5));
    Form2->Memo->setPlainText(u"書きかけ"_qs);
    if (refuseTheSave)
        QVERIFY(QDir().mkpath(errandFile->path()));
    boxes->questionAnswer = answer;

    // The spy must exist before close() is called, or it would miss the signal. close() returns
    // false when the window refuses to close, and then the signal must not be sent either.
    QSignalSpy closed(mainWindow, &TForm1::closed);
    QCOMPARE(mainWindow->close(), closes);
    QCOMPARE(closed.size(), closes ? 1 : 0);
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Question);
    QCOMPARE(boxes->boxes.size(), refuseTheSave ? 2 : 1);
    QCOMPARE(Form2->Memo->toPlainText(), u"書きかけ"_qs);
    QCOMPARE(ErrandStore(errandFile->path()).errandOf(u"20260605"_qs), stored);

    // Nothing unsaved: the window closes without a question.
    if (!closes) {
        boxes->boxes.clear();
        // Puts back the text the 5th was opened with: empty where nothing was stored, otherwise
        // "five". The window then closes without asking, so a text edited back to its loaded state
        // no longer counts as changed.
        Form2->Memo->setPlainText(refuseTheSave ? QString() : u"five"_qs);
        QVERIFY(mainWindow->close());
        QVERIFY(boxes->boxes.isEmpty());
    }
}

void DayEditorTest::editorKeyboard()
{
    mainWindow->show();
    QTest::keyClick(juneCell(16), Qt::Key_Return);
    // Qt reports a focus widget only for the active window, so the focus checks have to wait for
    // the activation.
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    // The errand has the focus as soon as the day opens.
    QCOMPARE(QApplication::focusWidget(), Form2->Memo);

    // Ctrl+Tab types a tab; Tab and Shift+Tab leave the errand.
    QTest::keyClicks(Form2->Memo, u"a"_qs);
    QTest::keyClick(Form2->Memo, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(Form2->Memo, u"b"_qs);
    QCOMPARE(Form2->memoText(), u"a\tb"_qs);
    // After the errand comes 「繰り返し…」, the one control added after the designed ones, then the
    // designed order again from its start (the day has no repeats to list).
    QTest::keyClick(Form2->Memo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form2->repeatButton);
    QTest::keyClick(Form2->repeatButton, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form2->edtTime);
    // Shift+Tab reaches a widget as the key Backtab with the Shift modifier, so that is what is
    // sent here.
    QTest::keyClick(Form2->edtTime, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form2->repeatButton);
    QTest::keyClick(Form2->repeatButton, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form2->Memo);

    // Ctrl+S saves.
    QTest::keyClick(Form2->Memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ErrandStore(errandFile->path()).errandOf(u"20260616"_qs), u"a\tb"_qs);

    // Enter in the minutes field starts the countdown.
    Form2->edtTime->setText(u"5"_qs);
    QTest::keyClick(Form2->edtTime, Qt::Key_Return);
    QVERIFY(Form2->TTime->isActive());
    QCOMPARE(Form2->btnTime->text(), u"ストップ"_qs);
    // Stops the countdown started above, so the remaining steps run without an active timer.
    Form2->btnResetClick();

    // Esc puts the editor away with its text.
    QTest::keyClick(Form2->Memo, Qt::Key_Escape);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->memoText(), u"a\tb"_qs);
    // The list has not been cleared in this test, so this covers the opening, the save, the
    // countdown and Esc together.
    QVERIFY(boxes->boxes.isEmpty());
}

void DayEditorTest::screenReaderHearsTheDate()
{
    QTest::mouseClick(juneCell(16), Qt::LeftButton);
    const auto spoken = [](QObject *object, QAccessible::Text text = QAccessible::Name) {
        return QAccessible::queryAccessibleInterface(object)->text(text);
    };
    QCOMPARE(spoken(Form2->lblDay), u"2026/06/16"_qs);
    // The window has no title, as windowLayout checks, so the date must be set as its accessible
    // name for a screen reader to have something to say.
    QCOMPARE(spoken(Form2), u"2026/06/16"_qs);
    QCOMPARE(spoken(Form2->lblDay, QAccessible::Description), u"日付"_qs);
    // Opening a second day shows that both names follow the date and are not set once only.
    QTest::mouseClick(juneCell(17), Qt::LeftButton);
    QCOMPARE(spoken(Form2->lblDay), u"2026/06/17"_qs);
    QCOMPARE(spoken(Form2), u"2026/06/17"_qs);
}

// Generates main() for this class. The two functions below are members declared in it, so their
// place after this line makes no difference.
QTEST_MAIN(DayEditorTest)
void DayEditorTest::panelControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    QTest::newRow("lblTime") << u"lblTime"_qs << QRect(324, 32, 124, 39) << u"00:00:00"_qs << 32 << false;
    QTest::newRow("edtTime") << u"edtTime"_qs << QRect(288, 96, 89, 21) << QString() << 11 << false;
    QTest::newRow("Label2") << u"Label2"_qs << QRect(383, 98, 13, 14) << u"分"_qs << 12 << true;
    QTest::newRow("btnTime") << u"btnTime"_qs << QRect(424, 94, 75, 25) << u"スタート"_qs << 11 << false;
    QTest::newRow("btnReset") << u"btnReset"_qs << QRect(520, 94, 90, 25) << u"タイマーリセット"_qs << 11 << false;
    QTest::newRow("Button1") << u"Button1"_qs << QRect(23, 138, 106, 25) << u"変換"_qs << 11 << false;
    QTest::newRow("Button2") << u"Button2"_qs << QRect(632, 138, 105, 25) << u"内容を保存する"_qs << 11 << false;
}

void DayEditorTest::panelControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    // The search goes by objectName, so each control must carry the name given in the table. The
    // geometry is relative to the control's parent.
    const QWidget *control = Form2->Panel1->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // The control is known only as a QWidget here, so its caption is read through the Qt property
    // "text", which works for label, button and input field alike.
    QCOMPARE(control->property("text").toString(), caption);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().bold(), bold);
}

#include "tst_day_editor.moc"
