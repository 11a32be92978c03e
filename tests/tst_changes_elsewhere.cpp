// Two copies of the program on one errand file, in one test process: copy A (the windows of
// WindowTestCase, watching the file as main() makes them) and copy B (a second TestProgram on the same
// file, with an ErrandStore of its own). What B saves reaches A's month (the watcher reports a change
// 150 ms after it settles; the waits below allow for a busy machine) and A's editor when it holds
// nothing unsaved; a save of A's over a day B changed asks first; A's own saves are no
// news to A.

#include "errand_fixture.h"
#include "ui_common/application_title.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

const QString changedElsewhere = QStringLiteral("この日の用事はほかの場所で変更されています。上書きしますか？");
const QString unsavedQuestion = QStringLiteral("保存されていない変更があります。保存しますか？");
const QStringList overwriteButtons{QStringLiteral("上書き"), QStringLiteral("読み込み"), QStringLiteral("キャンセル")};

// What the question shows under its text: the errand stored now and the one typed, each labelled.
QString bothErrands(const QString &stored, const QString &typed)
{
    return u"保存されている用事：\n%1\n\n入力した用事：\n%2"_qs.arg(stored, typed);
}

// June 2026, as both copies show it: it starts on a Monday, so day d is cell d. Comments, another key
// and other days around the two days the tests change (the 5th, the 7th).
const QByteArray seededFile("; 予定表\r\n"
                            "[20260605]\r\nYouzi=five\r\nOther=x\r\n"
                            "[20260606]\r\nYouzi=six\r\n"
                            "[20260607]\r\nYouzi=seven\r\n");

// The seeded file after copy B saved `errand` on the 5th.
QByteArray withFifth(const QByteArray &errand)
{
    return QByteArray(seededFile).replace("Youzi=five", "Youzi=" + errand);
}

} // namespace

class ChangesElsewhereTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void marksFollowWithinASecond_data();
    void marksFollowWithinASecond();
    void editorWithoutUnsavedTextFollows_data();
    void editorWithoutUnsavedTextFollows();
    void saveOverAnotherCopysSaveAsks_data();
    void saveOverAnotherCopysSaveAsks();
    void questionBeforeOpeningAnotherDay_data();
    void questionBeforeOpeningAnotherDay();
    void questionShowsBothErrands_data();
    void questionShowsBothErrands();
    void reloadedTextIsOneUndoAway();
    void ownSavesAreNoNews();

private:
    // Copy B opens `day` of June in its editor and saves `errand` there.
    void saveInCopyB(int day, const QString &errand);
    // Waits until copy A has heard of a change to the file.
    void waitForCopyA(QSignalSpy &changed, int reports = 1);

    std::unique_ptr<TestProgram> copyB;
};

void ChangesElsewhereTest::init()
{
    errandFile->seed(seededFile);
    start(QDate(2026, 6, 3), {.watchesErrandFile = true});
    copyB = std::make_unique<TestProgram>(QDate(2026, 6, 3), errandFile->path(), QString(),
                                          TestProgramOptions{.watchesErrandFile = true});
}

void ChangesElsewhereTest::cleanup()
{
    copyB.reset();
    stop();
}

void ChangesElsewhereTest::saveInCopyB(int day, const QString &errand)
{
    copyB->Form1->PanelTitleClick(copyB->Form1->DayPanels[day]);
    copyB->Form2->setMemoText(errand);
    copyB->Form2->Button2->click();
    QVERIFY(copyB->boxes.boxes.isEmpty());
}

void ChangesElsewhereTest::waitForCopyA(QSignalSpy &changed, int reports)
{
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), reports, 5000);
}

void ChangesElsewhereTest::marksFollowWithinASecond_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("errand");

    QTest::newRow("a day without an errand gets one") << 9 << u"five o'clock"_qs;
    QTest::newRow("an errand changed") << 7 << u"seven, later"_qs;
    QTest::newRow("an errand emptied") << 7 << QString();
    QTest::newRow("the searched day changed") << 5 << u"moved"_qs;
}

void ChangesElsewhereTest::marksFollowWithinASecond()
{
    QFETCH(int, day);
    QFETCH(QString, errand);

    // A searched the month for "five" and stepped the fields to July without showing it.
    mainWindow->edtSearch->setText(u"five"_qs);
    mainWindow->Button3->click();
    mainWindow->Button2->click();
    QCOMPARE(mainWindow->DayPanels[5]->color(), clYellow);

    saveInCopyB(day, errand);
    Panel *cell = mainWindow->DayPanels[day];
    QTRY_COMPARE_WITH_TIMEOUT(cell->toolTip(), errand, 5000);
    QCOMPARE(cell->hasErrandMark(), !errand.isEmpty());
    QCOMPARE(cell->accessibleDescription().contains(u"five o'clock"_qs), errand == u"five o'clock"_qs);

    // The search's colours stay until the next search; the fields and the grid's month stay too.
    QCOMPARE(mainWindow->DayPanels[5]->color(), clYellow);
    QCOMPARE(mainWindow->DayPanels[9]->color(), clBtnFace);
    QCOMPARE(mainWindow->edtyear->text(), u"2026"_qs);
    QCOMPARE(mainWindow->edtmon->text(), u"7"_qs);
    QCOMPARE(mainWindow->shownPage().dateAt(1), QDate(2026, 6, 1));
    QVERIFY(boxes->boxes.isEmpty());
}

void ChangesElsewhereTest::editorWithoutUnsavedTextFollows_data()
{
    QTest::addColumn<int>("dayChanged");
    QTest::addColumn<QString>("shown");

    QTest::newRow("the day open") << 5 << u"B の用事\r\n二行目"_qs;
    QTest::newRow("another day") << 7 << u"five"_qs;
}

void ChangesElsewhereTest::editorWithoutUnsavedTextFollows()
{
    QFETCH(int, dayChanged);
    QFETCH(QString, shown);

    QSignalSpy changed(program->watcher, &ErrandFileWatcher::changedElsewhere);
    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    QTextCursor caret = Form2->Memo->textCursor();
    caret.setPosition(2);
    Form2->Memo->setTextCursor(caret);

    saveInCopyB(dayChanged, u"B の用事\r\n二行目"_qs);
    waitForCopyA(changed);
    QCOMPARE(Form2->memoText(), shown);
    QCOMPARE(Form2->lblDay->text(), u"2026/06/05"_qs);
    QCOMPARE(Form2->dayHint(), u"20260605"_qs);
    QVERIFY(!Form2->hasUnsavedText());
    // A change to another day leaves the caret where it was.
    if (dayChanged != 5)
        QCOMPARE(Form2->Memo->textCursor().position(), 2);

    // What the editor shows is the errand it opened: a save asks nothing.
    Form2->setMemoText(u"A の用事"_qs);
    Form2->Button2->click();
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(ErrandStore(errandFile->path()).errandOf(u"20260605"_qs), u"A の用事"_qs);
}

void ChangesElsewhereTest::saveOverAnotherCopysSaveAsks_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("上書き saves over it") << MessageBoxAnswer::Yes << withFifth("A の書きかけ") << u"A の書きかけ"_qs;
    QTest::newRow("読み込み shows the stored one") << MessageBoxAnswer::No << withFifth("B の用事") << u"B の用事"_qs;
    QTest::newRow("キャンセル keeps the text")
        << MessageBoxAnswer::Cancel << withFifth("B の用事") << u"A の書きかけ"_qs;
}

void ChangesElsewhereTest::saveOverAnotherCopysSaveAsks()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    // Both copies open the 5th; B saves it first.
    QSignalSpy changed(program->watcher, &ErrandFileWatcher::changedElsewhere);
    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    Form2->setMemoText(u"A の書きかけ"_qs);
    saveInCopyB(5, u"B の用事"_qs);
    waitForCopyA(changed);
    QCOMPARE(Form2->memoText(), u"A の書きかけ"_qs);

    boxes->questionAnswer = answer;
    Form2->Button2->click();
    QCOMPARE(boxes->texts(), QStringList{changedElsewhere});
    QCOMPARE(boxes->boxes[0].kind, MessageBoxKind::Question);
    QCOMPARE(boxes->boxes[0].buttons, overwriteButtons);
    QCOMPARE(boxes->boxes[0].caption, applicationTitle());
    QCOMPARE(boxes->boxes[0].details, bothErrands(u"B の用事"_qs, u"A の書きかけ"_qs));
    QCOMPARE(errandFile->bytes(), stored);
    QCOMPARE(Form2->memoText(), shown);
    QCOMPARE(Form2->lblDay->text(), u"2026/06/05"_qs);
    QCOMPARE(Form2->hasUnsavedText(), answer == MessageBoxAnswer::Cancel);

    // After 上書き or 読み込み the editor holds the stored errand: the next save asks nothing. After
    // キャンセル it asks again.
    boxes->boxes.clear();
    Form2->setMemoText(u"A の次の用事"_qs);
    Form2->Button2->click();
    QCOMPARE(boxes->texts(), answer == MessageBoxAnswer::Cancel ? QStringList{changedElsewhere} : QStringList());
    if (answer != MessageBoxAnswer::Cancel)
        QCOMPARE(errandFile->bytes(), withFifth("A の次の用事"));
}

void ChangesElsewhereTest::questionBeforeOpeningAnotherDay_data()
{
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shownDay");
    QTest::addColumn<QString>("shown");

    QTest::newRow("上書き, then the 7th opens")
        << MessageBoxAnswer::Yes << withFifth("A の書きかけ") << u"2026/06/07"_qs << u"seven"_qs;
    QTest::newRow("読み込み, then the 7th opens")
        << MessageBoxAnswer::No << withFifth("B の用事") << u"2026/06/07"_qs << u"seven"_qs;
    QTest::newRow("キャンセル stays on the 5th")
        << MessageBoxAnswer::Cancel << withFifth("B の用事") << u"2026/06/05"_qs << u"A の書きかけ"_qs;
}

void ChangesElsewhereTest::questionBeforeOpeningAnotherDay()
{
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shownDay);
    QFETCH(QString, shown);

    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    Form2->setMemoText(u"A の書きかけ"_qs);
    saveInCopyB(5, u"B の用事"_qs);

    // はい to saving the unsaved text; then the answer of the row to the day changed elsewhere.
    boxes->questionAnswer = MessageBoxAnswer::Yes;
    boxes->onBox = [&](const RecordedBox &box) {
        if (box.text == changedElsewhere)
            boxes->questionAnswer = answer;
    };
    QTest::mouseClick(mainWindow->DayPanels[7], Qt::LeftButton);
    QCOMPARE(boxes->texts(), (QStringList{unsavedQuestion, changedElsewhere}));
    QCOMPARE(errandFile->bytes(), stored);
    QCOMPARE(Form2->lblDay->text(), shownDay);
    QCOMPARE(Form2->memoText(), shown);
}

void ChangesElsewhereTest::questionShowsBothErrands_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("details");

    QTest::newRow("lines") << u"B の用事\r\n二行目"_qs << u"A の用事\r\n\r\n三行目"_qs
                           << bothErrands(u"B の用事\n二行目"_qs, u"A の用事\n\n三行目"_qs);
    QTest::newRow("emptied elsewhere") << QString() << u"A の用事"_qs << bothErrands(u"（なし）"_qs, u"A の用事"_qs);
    QTest::newRow("emptied here") << u"B の用事"_qs << QString() << bothErrands(u"B の用事"_qs, u"（なし）"_qs);
    QTest::newRow("markup stays text") << u"<b>B</b> &amp;"_qs << u"A  <br>"_qs
                                       << bothErrands(u"<b>B</b> &amp;"_qs, u"A  <br>"_qs);
    QString many;
    for (int line = 1; line <= 12; ++line)
        many += u"%1 行目\r\n"_qs.arg(line);
    QString tenLines;
    for (int line = 1; line <= 10; ++line)
        tenLines += u"%1 行目\n"_qs.arg(line);
    tenLines.chop(1);
    QTest::newRow("a long one, its first lines") << many << u"A"_qs << bothErrands(tenLines + u"…"_qs, u"A"_qs);
    QTest::newRow("a long line, its beginning")
        << QString(500, u'あ') << u"A"_qs << bothErrands(QString(400, u'あ') + u"…"_qs, u"A"_qs);
}

void ChangesElsewhereTest::questionShowsBothErrands()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, details);

    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    Form2->setMemoText(typed);
    copyB->errands.save(u"20260605"_qs, stored);
    Form2->Button2->click();
    QCOMPARE(boxes->texts(), QStringList{changedElsewhere});
    QCOMPARE(boxes->boxes[0].buttons, overwriteButtons);
    QCOMPARE(boxes->boxes[0].details, details);
}

void ChangesElsewhereTest::reloadedTextIsOneUndoAway()
{
    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    QTest::keyClick(Form2->Memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Form2->Memo, u" and six"_qs);
    QCOMPARE(Form2->memoText(), u"five and six"_qs);
    copyB->errands.save(u"20260605"_qs, u"B の用事\r\n二行目"_qs);

    boxes->questionAnswer = MessageBoxAnswer::No; // 読み込み
    Form2->Button2->click();
    QCOMPARE(boxes->texts(), QStringList{changedElsewhere});
    QCOMPARE(Form2->memoText(), u"B の用事\r\n二行目"_qs);
    QVERIFY(!Form2->hasUnsavedText());
    QVERIFY(!Form2->Memo->document()->isModified());

    // Ctrl+Z brings back what was typed, unsaved; a redo the stored errand, saved.
    QTest::keyClick(Form2->Memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Form2->memoText(), u"five and six"_qs);
    QVERIFY(Form2->hasUnsavedText());
    QVERIFY(Form2->Memo->document()->isModified());
    Form2->Memo->redo();
    QCOMPARE(Form2->memoText(), u"B の用事\r\n二行目"_qs);
    QVERIFY(!Form2->hasUnsavedText());
    QVERIFY(!Form2->Memo->document()->isModified());

    // The typed text back and saved: over the errand read, with nothing asked.
    QTest::keyClick(Form2->Memo, Qt::Key_Z, Qt::ControlModifier);
    boxes->boxes.clear();
    Form2->Button2->click();
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(errandFile->bytes(), withFifth("five and six"));
}

void ChangesElsewhereTest::ownSavesAreNoNews()
{
    QSignalSpy changed(program->watcher, &ErrandFileWatcher::changedElsewhere);
    QSignalSpy folder(program->watcher, &ErrandFileWatcher::folderChanged);
    mainWindow->PanelTitleClick(mainWindow->DayPanels[5]);
    for (const QString &errand : {u"一回目"_qs, u"二回目"_qs}) {
        Form2->setMemoText(errand);
        Form2->Button2->click();
        // The save's events have settled once the folder's change is reported.
        QTRY_VERIFY_WITH_TIMEOUT(!folder.isEmpty(), 5000);
        folder.clear();
    }
    QCOMPARE(changed.size(), 0);
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(errandFile->bytes(), withFifth("二回目"));

    // B heard of both.
    QTRY_VERIFY_WITH_TIMEOUT(copyB->Form1->DayPanels[5]->toolTip() == u"二回目"_qs, 5000);
}

QTEST_MAIN(ChangesElsewhereTest)
#include "tst_changes_elsewhere.moc"
