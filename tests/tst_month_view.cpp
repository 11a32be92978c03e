/*
 * Drives the calendar window through its fields, buttons and keys, then reads back cell captions,
 * tags, colours, focus and message boxes. A test builds a TestProgram and works on its Form1,
 * while the program's recorder collects the message boxes. The grid is addressed by index 0 to 41,
 * row by row from Sunday, and a day cell's Tag holds its date as year * 10000 + month * 100 + day.
 * The step buttons change the fields only; rendering fills the grid from them.
 */
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// QTest runs the slots in declaration order. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Each test builds its own TestProgram, so no
// window is carried over between rows.
class MonthViewTest : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsToday();
    void windowLayout();
    void controlsAboveTheGrid_data();
    void controlsAboveTheGrid();
    void rendersMonth_data();
    void rendersMonth();
    void zeroFieldsAskToCheckInput_data();
    void zeroFieldsAskToCheckInput();
    void impossibleMonthRaisesDateError_data();
    void impossibleMonthRaisesDateError();
    void headersNeverChange();
    void cellsSpeakTheirDate();
    void stepsMonth_data();
    void stepsMonth();
    void badFieldsStopStepping_data();
    void badFieldsStopStepping();
    void steppingLeavesTheGrid();
    void calendarEndsStopStepping_data();
    void calendarEndsStopStepping();
    void fullWidthDigitsInFields_data();
    void fullWidthDigitsInFields();
    void enterInAFieldRunsItsButton();
    void pagingKeysShowMonths();
    void arrowKeysMoveBetweenDays_data();
    void arrowKeysMoveBetweenDays();
    void pageFollowsEachRendering();
};

namespace {

// The expected colour comes from the column alone: index 7 gives column 0 and is red, index 13
// gives 6 and is aqua, index 17 gives 3 and keeps the weekday colour passed in.
TColor weekendColour(int index, TColor weekday)
{
    const int column = index % 7;
    return column == 0 ? clRed : column == 6 ? clAqua : weekday;
}

} // namespace

// A new window has already rendered the month of the program's date, without a click or a message.
// The 1st sits at the index equal to its weekday counted from Sunday, so a Tuesday start is cell
// 2.
void MonthViewTest::startUpShowsToday()
{
    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    QCOMPARE(window->edtyear->text(), u"2026"_qs);
    QCOMPARE(window->edtmon->text(), u"12"_qs);
    // December 2026 starts on a Tuesday.
    QCOMPARE(window->DayPanels[2]->caption(), u"1"_qs);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);
    // Both ends pin the mapping from array to panels: the 42 cells run from Panel8 to Panel49,
    // because Panel1 to Panel7 are the weekday headers.
    QCOMPARE(window->DayPanels[0], window->Panel8);
    QCOMPARE(window->DayPanels[41], window->Panel49);
    QVERIFY(boxes.boxes.isEmpty());

    // A month before October gets its leading zero.
    TestProgram juneProgram(QDate(2026, 6, 3));
    TForm1 *june = juneProgram.Form1;
    QCOMPARE(june->edtmon->text(), u"06"_qs);
}

void MonthViewTest::windowLayout()
{
    TestProgram program;
    TForm1 *window = program.Form1;
    QCOMPARE(window->windowTitle(), u"ヒビノワ"_qs);
    QCOMPARE(window->size(), QSize(864, 640));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // Panel14 is cell 6, the end of the first row, and Panel43 is cell 35, the start of the last.
    // Their tops differ by 400 over five rows, a pitch of 80. Panel7 heads the Saturday column and
    // shares its left edge, 742.
    QCOMPARE(window->Panel14->geometry(), QRect(742, 160, 98, 57));
    QCOMPARE(window->Panel43->geometry(), QRect(24, 560, 98, 57));
    QCOMPARE(window->Panel7->geometry(), QRect(742, 112, 98, 25));
    QCOMPARE(window->findChild<QWidget *>(u"edtSearch"_qs), window->edtSearch);

    // The search, year and month fields are the first three tab stops: the window opens with the
    // search field focused.
    window->show();
    // QApplication::focusWidget() reports a widget only once its window is active, so the wait has
    // to come before the focus check.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget(), window->edtSearch);
    QCOMPARE(window->edtSearch->nextInFocusChain(), window->edtyear);
    QCOMPARE(window->edtyear->nextInFocusChain(), window->edtmon);
}

void MonthViewTest::controlsAboveTheGrid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label3") << u"Label3"_qs << QRect(57, 13, 177, 13) << u"調べたい用事を入力して日にちを探す"_qs;
    QTest::newRow("edtSearch") << u"edtSearch"_qs << QRect(57, 32, 149, 21) << QString();
    QTest::newRow("Button3") << u"Button3"_qs << QRect(216, 32, 100, 25) << u"用事の日付を探す"_qs;
    QTest::newRow("Button4") << u"Button4"_qs << QRect(336, 30, 76, 25) << u"用事リセット"_qs;
    QTest::newRow("edtyear") << u"edtyear"_qs << QRect(472, 32, 65, 21) << QString();
    QTest::newRow("Label1") << u"Label1"_qs << QRect(551, 35, 12, 13) << u"年"_qs;
    QTest::newRow("edtmon") << u"edtmon"_qs << QRect(584, 32, 41, 21) << QString();
    QTest::newRow("Label2") << u"Label2"_qs << QRect(639, 35, 12, 13) << u"月"_qs;
    QTest::newRow("Button1") << u"Button1"_qs << QRect(680, 30, 57, 25) << u"前月"_qs;
    QTest::newRow("Button2") << u"Button2"_qs << QRect(768, 30, 57, 25) << u"次月"_qs;
    QTest::newRow("Button5") << u"Button5"_qs << QRect(322, 63, 193, 30) << u"カレンダーを見る"_qs;
}

// Looks the control up by object name, so a control without its name fails at the null check
// before anything is dereferenced. Position and height are exact for each type; only the width
// rule differs.
void MonthViewTest::controlsAboveTheGrid()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    TestProgram program;
    TForm1 *window = program.Form1;
    const QWidget *control = window->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->height(), geometry.height());
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        // A label may grow to the right where the font draws its caption wider, never shrink.
        QVERIFY(control->width() >= geometry.width());
        QCOMPARE(label->text(), caption);
    } else {
        QCOMPARE(control->width(), geometry.width());
        // The fields' texts are the start-up's (today's year and month); only the buttons have captions.
        if (!qobject_cast<const QLineEdit *>(control))
            QCOMPARE(control->property("text").toString(), caption);
    }
}

// firstIndex is the weekday of the 1st with Sunday as 0, and so also the number of blank cells
// before it. The rows cover the seven possible start days and the month lengths 28 to 31.
void MonthViewTest::rendersMonth_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("firstTag");

    QTest::newRow("starts Sunday") << u"2026"_qs << u"2"_qs << 0 << 28 << 20260201;
    QTest::newRow("starts Monday") << u"2026"_qs << u"6"_qs << 1 << 30 << 20260601;
    QTest::newRow("starts Tuesday") << u"2026"_qs << u"12"_qs << 2 << 31 << 20261201;
    QTest::newRow("starts Wednesday") << u"2026"_qs << u"4"_qs << 3 << 30 << 20260401;
    QTest::newRow("starts Thursday") << u"2026"_qs << u"10"_qs << 4 << 31 << 20261001;
    QTest::newRow("starts Friday, 30 days") << u"2022"_qs << u"4"_qs << 5 << 30 << 20220401;
    QTest::newRow("starts Saturday") << u"2026"_qs << u"8"_qs << 6 << 31 << 20260801;
    QTest::newRow("leap February") << u"2024"_qs << u"02"_qs << 4 << 29 << 20240201;
    QTest::newRow("common February") << u"2023"_qs << u"2"_qs << 3 << 28 << 20230201;
    QTest::newRow("month with leading zero") << u"2026"_qs << u"06"_qs << 1 << 30 << 20260601;
    // The sign is dropped, so the tag is 5 * 10000 + 6 * 100 + 1 = 50601. Tags are plain numbers
    // and get no padding for short years.
    QTest::newRow("negative year reads as year 5") << u"-5"_qs << u"6"_qs << 3 << 30 << 50601;
    QTest::newRow("hex month") << u"2026"_qs << u"$C"_qs << 2 << 31 << 20261201;
    QTest::newRow("last month of the calendar") << u"9999"_qs << u"12"_qs << 3 << 31 << 99991201;
}

// Turns each index back into a day number. With firstIndex 4 and 31 days, index 4 is day 1, index
// 34 is day 31, and index 35 gives 32 and so has to be blank.
void MonthViewTest::rendersMonth()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, firstIndex);
    QFETCH(int, days);
    QFETCH(int, firstTag);

    TestProgram program;
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    renderMonth(*window, year, month);
    QVERIFY(boxes.boxes.isEmpty());

    for (int index = 0; index < 42; ++index) {
        const Panel *cell = window->DayPanels[index];
        const int day = index - firstIndex + 1;
        if (day >= 1 && day <= days) {
            QCOMPARE(cell->caption(), QString::number(day));
            QCOMPARE(cell->Tag, firstTag + day - 1);
            QCOMPARE(cell->color(), weekendColour(index, clBtnFace));
        } else {
            // Grey replaces red and aqua in blank weekend cells too. A month ends at index 6 + 31
            // - 1 = 36 at the latest, so cell 41 is blank whatever the month; its tag is left out
            // of the check.
            QCOMPARE(cell->caption(), QString());
            QCOMPARE(cell->color(), clMedGray);
            if (index < 41)
                QCOMPARE(cell->Tag, 0);
        }
    }
    // Rendering never rewrites what the user typed.
    QCOMPARE(window->edtyear->text(), year);
    QCOMPARE(window->edtmon->text(), month);
}

// When rendering, text that is no number is treated like a typed 0, so these rows share one
// message. Stepping differs: it reports such text as not being an integer.
void MonthViewTest::zeroFieldsAskToCheckInput_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");

    QTest::newRow("year 0") << u"0"_qs << u"6"_qs;
    QTest::newRow("month 0") << u"2026"_qs << u"0"_qs;
    QTest::newRow("empty year") << QString() << u"6"_qs;
    QTest::newRow("month with trailing space") << u"2026"_qs << u"6 "_qs;
    QTest::newRow("kanji numeral month") << u"2026"_qs << u"六"_qs;
}

// Starts from a rendered December 2026 so that there is something to clear. The refused rendering
// empties the captions and gives the blank cells 0, 1 and 33 to 41 their column colours back, yet
// leaves the tags alone.
void MonthViewTest::zeroFieldsAskToCheckInput()
{
    QFETCH(QString, year);
    QFETCH(QString, month);

    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    renderMonth(*window, year, month);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Plain);
    QCOMPARE(boxes.boxes[0].text, u"入力値を見直してください"_qs);
    for (int index = 0; index < 42; ++index) {
        QCOMPARE(window->DayPanels[index]->caption(), QString());
        QVERIFY(window->DayPanels[index]->color() != clMedGray);
        QCOMPARE(window->DayPanels[index]->color(), weekendColour(index, clBtnFace));
    }
    // The tags of December 2026 stay for a later search.
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);
    QCOMPARE(window->DayPanels[32]->Tag, 20261231);
}

// These fields hold non-zero numbers, so they get past the check for 0 and fail as a date. The
// message quotes that date with the month padded to two digits and the day unpadded, hence
// 10000/01/1.
void MonthViewTest::impossibleMonthRaisesDateError_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");

    QTest::newRow("month 13") << u"2026"_qs << u"13"_qs << u"'2026/13/1' は日付または時刻ではありません."_qs;
    QTest::newRow("month -1") << u"2026"_qs << u"-1"_qs << u"'2026/-1/1' は日付または時刻ではありません."_qs;
    QTest::newRow("year 10000") << u"10000"_qs << u"1"_qs << u"'10000/01/1' は日付または時刻ではありません."_qs;
}

// The box is of kind Error here, not Plain as for a zero field. The grid ends up in a similar
// state: no grey cells, and the tags of the start-up month kept.
void MonthViewTest::impossibleMonthRaisesDateError()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, message);

    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    renderMonth(*window, year, month);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Error);
    QCOMPARE(boxes.boxes[0].text, message);
    for (int index = 0; index < 42; ++index)
        QVERIFY(window->DayPanels[index]->color() != clMedGray);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);
}

// Runs a successful rendering, one refused for year 0 and the reset button before reading the
// headers, so a failure does not tell which of the three changed them.
void MonthViewTest::headersNeverChange()
{
    TestProgram program;
    TForm1 *window = program.Form1;
    renderMonth(*window, u"2026"_qs, u"2"_qs);
    renderMonth(*window, u"0"_qs, u"2"_qs);
    window->Button4->click();
    const QList<Panel *> headers{window->Panel1, window->Panel2, window->Panel3, window->Panel4,
                                 window->Panel5, window->Panel6, window->Panel7};
    const QStringList names{u"日"_qs, u"月"_qs, u"火"_qs, u"水"_qs, u"木"_qs, u"金"_qs, u"土"_qs};
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(headers[column]->caption(), names[column]);
        QCOMPARE(headers[column]->color(), column == 0 ? clRed : column == 6 ? clAqua : clBtnFace);
    }
}

// The accessible name carries the full date and weekday, while the caption is only the day number.
// Blank cells have an empty name, and a header has the long weekday name behind its one-character
// caption.
void MonthViewTest::cellsSpeakTheirDate()
{
    TestProgram program(QDate(2026, 12, 16));
    TForm1 *window = program.Form1;
    // December 16, 2026 is a Wednesday at index 2 + 15.
    QCOMPARE(window->DayPanels[17]->accessibleName(), u"2026年12月16日 水曜日"_qs);
    QCOMPARE(window->DayPanels[0]->accessibleName(), QString());
    QCOMPARE(window->Panel1->accessibleName(), u"日曜日"_qs);
}

// A direction of +1 presses Button2 and -1 presses Button1. Both fields are written back as plain
// numbers, so zeros and spaces in front vanish even where the value stays the same, as when 0999
// becomes 999.
void MonthViewTest::stepsMonth_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("newYear");
    QTest::addColumn<QString>("newMonth");

    QTest::newRow("Dec next to Jan") << u"2026"_qs << u"12"_qs << +1 << u"2027"_qs << u"1"_qs;
    QTest::newRow("Jan previous to Dec") << u"2026"_qs << u"1"_qs << -1 << u"2025"_qs << u"12"_qs;
    QTest::newRow("06 next drops the zero") << u"2026"_qs << u"06"_qs << +1 << u"2026"_qs << u"7"_qs;
    QTest::newRow("0999 next keeps no zeros") << u"0999"_qs << u"5"_qs << +1 << u"999"_qs << u"6"_qs;
    QTest::newRow("Mar previous in leap year") << u"2024"_qs << u"3"_qs << -1 << u"2024"_qs << u"2"_qs;
    QTest::newRow("Feb next in leap year") << u"2024"_qs << u"2"_qs << +1 << u"2024"_qs << u"3"_qs;
    QTest::newRow("leading space year") << u" 2026"_qs << u"5"_qs << -1 << u"2026"_qs << u"4"_qs;
}

// Sets the fields and clicks without rendering first, because a step starts from the text in the
// fields and not from the month in the grid.
void MonthViewTest::stepsMonth()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, direction);
    QFETCH(QString, newYear);
    QFETCH(QString, newMonth);

    TestProgram program;
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    window->edtyear->setText(year);
    window->edtmon->setText(month);
    (direction > 0 ? window->Button2 : window->Button1)->click();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(window->edtyear->text(), newYear);
    QCOMPARE(window->edtmon->text(), newMonth);
}

// Two kinds of failure are told apart: text that is no integer is quoted by itself, while integers
// that form no date are quoted as a date with day 1, where month 0 appears as 00.
void MonthViewTest::badFieldsStopStepping_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");

    QTest::newRow("trailing space") << u"2026 "_qs << u"5"_qs << u"'2026 ' は整数ではありません."_qs;
    QTest::newRow("empty month") << u"2026"_qs << QString() << u"'' は整数ではありません."_qs;
    QTest::newRow("month 13") << u"2026"_qs << u"13"_qs << u"'2026/13/1' は日付または時刻ではありません."_qs;
    QTest::newRow("month 0") << u"2026"_qs << u"0"_qs << u"'2026/00/1' は日付または時刻ではありません."_qs;
}

// The fields are set again before each press, so the second button is tested on its own. One
// message per press is expected, hence the same text twice.
void MonthViewTest::badFieldsStopStepping()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, message);

    TestProgram program;
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    for (QPushButton *button : {window->Button1, window->Button2}) {
        window->edtyear->setText(year);
        window->edtmon->setText(month);
        button->click();
        QCOMPARE(window->edtyear->text(), year);
        QCOMPARE(window->edtmon->text(), month);
    }
    QCOMPARE(boxes.texts(), QStringList({message, message}));
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Error);
}

// Fields and grid may disagree: after the step the fields hold January 2027 while the cells still
// carry the captions, tags and greys of December 2026.
void MonthViewTest::steppingLeavesTheGrid()
{
    TestProgram program(QDate(2026, 12, 16));
    TForm1 *window = program.Form1;
    window->Button2->click();
    QCOMPARE(window->edtmon->text(), u"1"_qs);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);
    QCOMPARE(window->DayPanels[2]->caption(), u"1"_qs);
    QCOMPARE(window->DayPanels[0]->color(), clMedGray);
    // The next rendering shows the month stepped to.
    window->Button5->click();
    QCOMPARE(window->DayPanels[5]->Tag, 20270101); // January 2027 starts on a Friday
}

// The messages show which day a step aims at. Going back it is the last day of the month before,
// 0000/12/31 with the year padded to four digits; going forward it is the 1st of the month after,
// 10000/01/1.
void MonthViewTest::calendarEndsStopStepping_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("message");

    QTest::newRow("前月 from January of the year 1")
        << u"1"_qs << u"1"_qs << -1 << u"'0000/12/31' は日付または時刻ではありません."_qs;
    QTest::newRow("次月 from December 9999")
        << u"9999"_qs << u"12"_qs << +1 << u"'10000/01/1' は日付または時刻ではありません."_qs;
}

// A refused step leaves the fields as they were, and the final click relies on that: it goes the
// other way from the same month, and the count staying at 1 shows that it raised no message.
void MonthViewTest::calendarEndsStopStepping()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, direction);
    QFETCH(QString, message);

    TestProgram program;
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    window->edtyear->setText(year);
    window->edtmon->setText(month);
    (direction > 0 ? window->Button2 : window->Button1)->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Error);
    QCOMPARE(window->edtyear->text(), year);
    QCOMPARE(window->edtmon->text(), month);

    // One step back from the end is still a step.
    (direction > 0 ? window->Button1 : window->Button2)->click();
    QCOMPARE(boxes.boxes.size(), 1);
}

// Full-width digits count as digits for rendering and stepping alike, and may be mixed with
// ordinary ones. A full-width space in front is refused, although stepping accepts an ordinary one
// there.
void MonthViewTest::fullWidthDigitsInFields_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("renderMessage"); // empty: renders
    QTest::addColumn<QString>("stepMessage");   // empty: steps to January 2027

    QTest::newRow("full-width year and month") << u"２０２６"_qs << u"１２"_qs << QString() << QString();
    QTest::newRow("mixed widths") << u"20２6"_qs << u"１2"_qs << QString() << QString();
    QTest::newRow("kanji numerals") << u"二〇二六"_qs << u"十二"_qs << u"入力値を見直してください"_qs
                                    << u"'二〇二六' は整数ではありません."_qs;
    QTest::newRow("full-width space") << u"2026"_qs << u"　12"_qs << u"入力値を見直してください"_qs
                                      << u"'　12' は整数ではありません."_qs;
}

// Renders and then steps from the same texts, which works because rendering does not rewrite the
// fields. The program starts in June, so tag 20261201 in cell 2 can only come from this rendering.
void MonthViewTest::fullWidthDigitsInFields()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, renderMessage);
    QFETCH(QString, stepMessage);

    TestProgram program(QDate(2026, 6, 3));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    renderMonth(*window, year, month);
    if (renderMessage.isEmpty()) {
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(window->DayPanels[2]->Tag, 20261201);
    } else {
        QCOMPARE(boxes.texts(), QStringList{renderMessage});
    }

    // The message of the rendering would otherwise still be in the list compared after the step.
    boxes.boxes.clear();
    window->Button2->click();
    if (stepMessage.isEmpty()) {
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(window->edtyear->text(), u"2027"_qs);
        QCOMPARE(window->edtmon->text(), u"1"_qs);
    } else {
        QCOMPARE(boxes.texts(), QStringList{stepMessage});
        QCOMPARE(window->edtyear->text(), year);
    }
}

// Return in the month field and the keypad's Enter in the year field both render. January 2027
// comes first, so that going back to December 2026 visibly changes the grid.
void MonthViewTest::enterInAFieldRunsItsButton()
{
    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    window->edtyear->setText(u"2027"_qs);
    window->edtmon->setText(u"1"_qs);
    QTest::keyClick(window->edtmon, Qt::Key_Return);
    QCOMPARE(window->DayPanels[5]->Tag, 20270101);

    window->edtyear->setText(u"2026"_qs);
    window->edtmon->setText(u"12"_qs);
    QTest::keyClick(window->edtyear, Qt::Key_Enter);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);

    // Enter in the search field searches: a bad year shows that the search ran.
    window->edtyear->setText(u"x"_qs);
    QTest::keyClick(window->edtSearch, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList{u"'x' は整数ではありません."_qs});
}

// Paging steps and renders in one go, unlike the step buttons, so fields and tags move together.
// From December 2026 one page down gives January 2027, and two pages up from there give November
// 2026.
void MonthViewTest::pagingKeysShowMonths()
{
    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window->edtSearch, Qt::Key_PageDown);
    QCOMPARE(window->edtyear->text(), u"2027"_qs);
    QCOMPARE(window->edtmon->text(), u"1"_qs);
    QCOMPARE(window->DayPanels[5]->Tag, 20270101); // rendered at once

    QTest::keyClick(window->edtSearch, Qt::Key_PageUp);
    QTest::keyClick(window->edtSearch, Qt::Key_PageUp);
    QCOMPARE(window->edtyear->text(), u"2026"_qs);
    QCOMPARE(window->edtmon->text(), u"11"_qs);
    QCOMPARE(window->DayPanels[0]->Tag, 20261101); // November 2026 starts on a Sunday

    // Ctrl+Home comes back to today's month, also from a field or a day cell.
    QTest::keyClick(window->edtyear, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(window->edtyear->text(), u"2026"_qs);
    QCOMPARE(window->edtmon->text(), u"12"_qs);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);
    QTest::keyClick(window->edtSearch, Qt::Key_PageDown);
    window->DayPanels[5]->setFocus();
    QTest::keyClick(window->DayPanels[5], Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(window->DayPanels[2]->Tag, 20261201);

    // A month that cannot be stepped from shows its error and stays.
    window->edtmon->setText(u"13"_qs);
    QTest::keyClick(window->edtSearch, Qt::Key_PageDown);
    QCOMPARE(boxes.texts(), QStringList{u"'2026/13/1' は日付または時刻ではありません."_qs});
    QCOMPARE(window->edtmon->text(), u"13"_qs);
}

// Left and right change the index by 1, up and down by 7. A move to a blank cell or off the grid
// is dropped: 32 + 1 = 33, 30 + 7 = 37 and 4 - 7 = -3 leave the focus where it was.
void MonthViewTest::arrowKeysMoveBetweenDays_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    // December 2026: the 1st at index 2 (Tuesday), the 31st at index 32.
    QTest::newRow("right") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("left") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("right from Saturday to next row") << 6 << int(Qt::Key_Right) << 7;
    QTest::newRow("left from Sunday to previous row") << 7 << int(Qt::Key_Left) << 6;
    QTest::newRow("up a week") << 17 << int(Qt::Key_Up) << 10;
    QTest::newRow("down a week") << 17 << int(Qt::Key_Down) << 24;
    QTest::newRow("left of the 1st: empty cells, stays") << 2 << int(Qt::Key_Left) << 2;
    QTest::newRow("right of the 31st: stays") << 32 << int(Qt::Key_Right) << 32;
    QTest::newRow("up from the first row: stays") << 4 << int(Qt::Key_Up) << 4;
    QTest::newRow("down into empty cells: stays") << 30 << int(Qt::Key_Down) << 30;
}

// The window is shown and active before setFocus, since otherwise focusWidget() would not report
// the cell, neither before nor after the key.
void MonthViewTest::arrowKeysMoveBetweenDays()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    TestProgram program(QDate(2026, 12, 16));
    MessageBoxRecorder &boxes = program.boxes;
    TForm1 *window = program.Form1;
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->DayPanels[from]->setFocus();
    QTest::keyClick(window->DayPanels[from], Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), window->DayPanels[to]);
    QVERIFY(boxes.boxes.isEmpty());
}

// The window keeps the page it shows and says when it renders one; stepping the fields alone does not.
void MonthViewTest::pageFollowsEachRendering()
{
    TestProgram program(QDate(2026, 12, 16));
    TForm1 &window = *program.Form1;
    QCOMPARE(window.shownPage(), MonthPage(2026, 12));
    // The spy is attached after start-up, so the first rendering is not counted.
    QSignalSpy changed(&window, &TForm1::pageChanged);

    window.Button2Click();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(window.shownPage(), MonthPage(2026, 12));
    window.Button5Click();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(window.shownPage(), MonthPage(2027, 1));
    QCOMPARE(changed.last().at(0).value<MonthPage>(), MonthPage(2027, 1));

    // A refused rendering signals as well, taking the count from 1 to 2, and the shown page
    // becomes empty instead of staying at January 2027.
    renderMonth(window, u"0"_qs, u"1"_qs);
    program.boxes.boxes.clear();
    QCOMPARE(changed.size(), 2);
    QVERIFY(window.shownPage().isEmpty());
    // The cells keep the tags of the last month rendered, as a failed rendering leaves them.
    QCOMPARE(window.DayPanels[5]->Tag, 20270101);
}

// QTEST_MAIN creates the QApplication that widgets need before they are constructed. The .moc file
// is included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MonthViewTest)
#include "tst_month_view.moc"
