#include "calendar_rules/day_key.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_file.h"
#include "errand_fixture.h"
#include "month_view/main_window_menu.h"
#include "palette_fixture.h"
#include "test_files.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

// What the grid tells at a glance besides the day numbers: today, holidays and the days that hold
// an errand. December 2026 starts on a Tuesday: day d sits at index d + 1.
class MonthAtAGlanceTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void todayIsFramed();
    void todayMovesAtMidnight();
    void errandsAreMarked();
    void errandTextInTheCells_data();
    void errandTextInTheCells();
    void errandTextCanBeHidden();
    void marksFollowSaves();
    void marksWaitForTheFirstFrame();
    void holidaysAreNamed();
    void numbersReadOnEveryFill_data();
    void numbersReadOnEveryFill();
    void cellsAreButtonsToAssistiveTechnology();
    void cellsStayButtonsWhenAnotherWindowGoes_data();
    void cellsStayButtonsWhenAnotherWindowGoes();
    void windowsCarryTheProgramIcon();

private:
    void pinToday(QDate today);
    void saveErrand(const QString &section, const QString &text);
};

void MonthAtAGlanceTest::init() {}

void MonthAtAGlanceTest::cleanup()
{
    const QStringList texts = boxes ? boxes->texts() : QStringList();
    stop();
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
}

void MonthAtAGlanceTest::pinToday(QDate today)
{
    program->clock.turnTo(QDateTime(today, program->clock.time));
}

void MonthAtAGlanceTest::saveErrand(const QString &section, const QString &text)
{
    ErrandStore(errandFile->path()).save(section, text);
}

void MonthAtAGlanceTest::todayIsFramed()
{
    start(QDate(2026, 12, 16));
    for (int index = 0; index < 42; ++index)
        QCOMPARE(mainWindow->DayPanels[index]->isToday(), index == 17);
    // A screen reader hears it too, before the lunisolar date.
    QCOMPARE(mainWindow->DayPanels[17]->accessibleDescription(), u"今日\n旧暦11月8日 赤口"_qs);
    QCOMPARE(mainWindow->DayPanels[16]->accessibleDescription(), u"旧暦11月7日 大安"_qs);
    // The mark leaves the fill as designed.
    QCOMPARE(mainWindow->DayPanels[17]->color(), clBtnFace);

    renderMonth(*mainWindow, u"2027"_qs, u"1"_qs);
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(!cell->isToday());
    renderMonth(*mainWindow, u"0"_qs, u"1"_qs); // a failed rendering shows no day, and no today
    boxes->boxes.clear();
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(!cell->isToday());
}

void MonthAtAGlanceTest::todayMovesAtMidnight()
{
    start(QDate(2026, 12, 16));
    pinToday(QDate(2026, 12, 17));
    QVERIFY(!mainWindow->DayPanels[17]->isToday());
    QVERIFY(mainWindow->DayPanels[18]->isToday());
    // The grid is not rendered again: what the user typed in the fields stays.

    // Back from a night asleep: the clock says so once, for the day it wakes on.
    pinToday(QDate(2026, 12, 19));
    QVERIFY(mainWindow->DayPanels[20]->isToday());
    QVERIFY(!mainWindow->DayPanels[18]->isToday());

    // The year ends: the first of January is not in December's grid.
    pinToday(QDate(2027, 1, 1));
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(!cell->isToday());
}

void MonthAtAGlanceTest::errandsAreMarked()
{
    saveErrand(u"20261203"_qs, u"歯医者 15時"_qs);
    saveErrand(u"20261210"_qs, u"一\r\n二\r\n三\r\n四"_qs);
    saveErrand(u"20261220"_qs, QString(10000, u'あ'));
    saveErrand(u"20261225"_qs, QString()); // saved empty: no errand
    saveErrand(u"20261226"_qs, u"<b>太字</b>"_qs);
    start(QDate(2026, 12, 16));

    const QList<int> marked{4, 11, 21, 27};
    for (int index = 0; index < 42; ++index)
        QCOMPARE(mainWindow->DayPanels[index]->hasErrandMark(), marked.contains(index));

    QCOMPARE(mainWindow->DayPanels[4]->toolTip(), u"歯医者 15時"_qs);
    QCOMPARE(mainWindow->DayPanels[4]->accessibleDescription(), u"旧暦10月25日 仏滅\n歯医者 15時"_qs);
    QCOMPARE(mainWindow->DayPanels[11]->toolTip(), u"一\n二\n三…"_qs);
    QCOMPARE(mainWindow->DayPanels[21]->toolTip(), QString(40, u'あ') + u"…"_qs);
    QCOMPARE(mainWindow->DayPanels[21]->accessibleDescription(),
             u"旧暦11月12日 仏滅\n"_qs + mainWindow->DayPanels[21]->toolTip());
    // Markup in an errand is shown as typed, never interpreted.
    QVERIFY(mainWindow->DayPanels[27]->toolTip().contains(u"&lt;b&gt;"_qs));
    QCOMPARE(mainWindow->DayPanels[27]->accessibleDescription(), u"旧暦11月18日 仏滅\n<b>太字</b>"_qs);
    QCOMPARE(mainWindow->DayPanels[26]->toolTip(), QString());
    QCOMPARE(mainWindow->DayPanels[26]->accessibleDescription(), u"旧暦11月17日 先負"_qs);

    // Another month has its own marks; a failed rendering has none. January's holidays (元日, 成人の日)
    // still name themselves in their tooltips.
    renderMonth(*mainWindow, u"2027"_qs, u"1"_qs);
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(!cell->hasErrandMark() && cell->toolTip() == cell->holidayName());
    renderMonth(*mainWindow, u"2026"_qs, u"12"_qs);
    renderMonth(*mainWindow, u"2026"_qs, u"x"_qs);
    boxes->boxes.clear();
    for (Panel *cell : mainWindow->DayPanels)
        QVERIFY(!cell->hasErrandMark() && cell->toolTip().isEmpty());
}

// Each day shows its errand's first lines under its number, as many as fit, the last cut with 「…」; a
// day with no room for a line (a holiday's name at the bottom) keeps the mark. December 2026 starts on a
// Tuesday; 2027-01-11 is 成人の日.
void MonthAtAGlanceTest::errandTextInTheCells_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file"); // the errand file's bytes, where the errand is not saved by the program
    QTest::newRow("fits") << u"12"_qs << u"20261203"_qs << u"歯医者 15時"_qs << QStringList{u"歯医者 15時"_qs}
                          << QByteArray();
    QTest::newRow("more lines") << u"12"_qs << u"20261210"_qs << u"燃えるゴミ\r\n資源ゴミ"_qs
                                << QStringList{u"燃えるゴミ…"_qs} << QByteArray();
    QTest::newRow("empty lines skipped") << u"12"_qs << u"20261211"_qs << u"\r\n\r\n通院"_qs << QStringList{u"通院"_qs}
                                         << QByteArray();
    QTest::newRow("too wide") << u"12"_qs << u"20261220"_qs << QString(40, u'あ') << QStringList{u"あああああああ…"_qs}
                              << QByteArray();
    QTest::newRow("a megabyte on one line")
        << u"12"_qs << u"20261221"_qs << QString(1 << 20, u'字') << QStringList{u"字字字字字字字…"_qs} << QByteArray();
    QTest::newRow("markup as typed") << u"12"_qs << u"20261226"_qs << u"<b>太字</b>"_qs
                                     << QStringList{u"<b>太字</b>"_qs} << QByteArray();
    QTest::newRow("holiday: mark only") << u"1"_qs << u"20270111"_qs << u"歯医者"_qs << QStringList{} << QByteArray();
    QTest::newRow("a CP932 file") << u"12"_qs << u"20261203"_qs << u"こちらの歯医者"_qs
                                  << QStringList{u"こちらの歯医者"_qs} << testData(u"conflict_copies/cp932.ini"_qs);
}

void MonthAtAGlanceTest::errandTextInTheCells()
{
    QFETCH(QString, month);
    QFETCH(QString, section);
    QFETCH(QString, errand);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, file);
    if (file.isEmpty())
        saveErrand(section, errand);
    else
        saveBytes(errandFile->path(), file);
    start(QDate(2026, 12, 16));
    renderMonth(*mainWindow, section.left(4), month);
    const int index = int(mainWindow->shownPage().cellOf(dayOfKey(section)).value());
    Panel *cell = mainWindow->DayPanels[index];
    QVERIFY(cell->hasErrandMark());
    QCOMPARE(cell->errandTextLines(), lines);
    // The lines are drawn: the cell's picture differs from that of the same cell without them, below
    // the number only.
    const QImage withText = cell->grab().toImage();
    const QString spoken = cell->accessibleDescription();
    cell->setShowsErrandText(false);
    const QImage withoutText = cell->grab().toImage();
    QCOMPARE(withText == withoutText, lines.isEmpty());
    for (int y = 0; y < cell->height() / 2 && !lines.isEmpty(); ++y)
        for (int x = 0; x < cell->width() - 16; ++x) // left of the mark's place
            QVERIFY2(withText.pixel(x, y) == withoutText.pixel(x, y), qPrintable(u"%1,%2"_qs.arg(x).arg(y)));
    // A screen reader hears the errand as it does without the text in the cell.
    QCOMPARE(cell->accessibleDescription(), spoken);
    QVERIFY(spoken.contains(errand.trimmed().left(5)));
}

// 「用事をマスに表示」 turns the text off for every cell at once, and the choice is kept for the next start.
void MonthAtAGlanceTest::errandTextCanBeHidden()
{
    saveErrand(u"20261203"_qs, u"歯医者"_qs);
    const QTemporaryDir settings;
    const QString settingsPath = settings.filePath(u"hibinowa.conf"_qs);
    start(QDate(2026, 12, 16), {}, settingsPath);
    QAction *toggle = nullptr;
    for (QAction *action : mainWindow->menu().actions())
        if (action->text() == u"用事をマスに表示"_qs)
            toggle = action;
    QVERIFY(toggle && toggle->isCheckable() && toggle->isChecked());
    QCOMPARE(mainWindow->DayPanels[4]->errandTextLines(), QStringList{u"歯医者"_qs});
    toggle->trigger();
    QVERIFY(mainWindow->DayPanels[4]->errandTextLines().isEmpty());
    QVERIFY(mainWindow->DayPanels[4]->hasErrandMark());
    program.reset();
    start(QDate(2026, 12, 16), {}, settingsPath);
    QVERIFY(mainWindow->DayPanels[4]->errandTextLines().isEmpty());
}

void MonthAtAGlanceTest::marksFollowSaves()
{
    start(QDate(2026, 12, 16));
    QVERIFY(!mainWindow->DayPanels[6]->hasErrandMark());

    mainWindow->PanelTitleClick(mainWindow->DayPanels[6]);
    Form2->Memo->setPlainText(u"買い物"_qs);
    Form2->Button2->click();
    QVERIFY(mainWindow->DayPanels[6]->hasErrandMark());
    QCOMPARE(mainWindow->DayPanels[6]->toolTip(), u"買い物"_qs);

    // Emptied and saved: the mark goes.
    Form2->Memo->clear();
    Form2->Button2->click();
    QVERIFY(!mainWindow->DayPanels[6]->hasErrandMark());

    // Another copy of the program saves: shown at the next rendering.
    saveErrand(u"20261207"_qs, u"別の窓から"_qs);
    QVERIFY(!mainWindow->DayPanels[8]->hasErrandMark());
    mainWindow->Button5->click();
    QVERIFY(mainWindow->DayPanels[8]->hasErrandMark());
}

// At the program's start the marks come right after the window's first frame, for the month it then
// shows; from then on each rendering places its own.
void MonthAtAGlanceTest::marksWaitForTheFirstFrame()
{
    saveErrand(u"20261203"_qs, u"歯医者"_qs);
    saveErrand(u"20270105"_qs, u"初詣"_qs);
    TestProgram starting(QDate(2026, 12, 16), errandFile->path(), QString(), {.marks = TForm1::Marks::AfterFirstFrame});
    TForm1 &window = *starting.Form1;
    const auto marked = [&] {
        QList<int> indexes;
        for (int index = 0; index < 42; ++index)
            if (window.DayPanels[index]->hasErrandMark())
                indexes << index;
        return indexes;
    };
    QCOMPARE(marked(), QList<int>());
    renderMonth(window, u"2027"_qs, u"1"_qs); // January 2027 starts on a Friday: the 5th is index 9
    QCOMPARE(marked(), QList<int>());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(marked(), QList<int>{9});
    QCOMPARE(window.DayPanels[9]->toolTip(), u"初詣"_qs);
    renderMonth(window, u"2026"_qs, u"12"_qs);
    QCOMPARE(marked(), QList<int>{4});
    QCOMPARE(starting.boxes.texts(), QStringList());
}

void MonthAtAGlanceTest::holidaysAreNamed()
{
    saveErrand(u"20160211"_qs, u"休み"_qs);
    start(QDate(2026, 12, 16));
    renderMonth(*mainWindow, u"2016"_qs, u"2"_qs);
    // February 2016 starts on a Monday: the 11th is a Thursday at index 11.
    QCOMPARE(mainWindow->DayPanels[11]->holidayName(), u"建国記念の日"_qs);
    QCOMPARE(mainWindow->DayPanels[11]->toolTip(), u"建国記念の日\n休み"_qs);
    QCOMPARE(mainWindow->DayPanels[11]->accessibleDescription(), u"建国記念の日\n旧暦1月4日 仏滅\n休み"_qs);
    // Its number is drawn in the holiday red; an ordinary day's is not.
    const auto drawsHolidayRed = [](Panel *cell) {
        const QImage image = cell->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(0xC0, 0x00, 0x00))
                    return true;
        return false;
    };
    QVERIFY(drawsHolidayRed(mainWindow->DayPanels[11]));
    QVERIFY(!drawsHolidayRed(mainWindow->DayPanels[10]));
    for (int index = 0; index < 42; ++index) {
        if (index != 11)
            QCOMPARE(mainWindow->DayPanels[index]->holidayName(), QString());
        const int column = index % 7;
        const bool inMonth = index >= 1 && index <= 29;
        QCOMPARE(mainWindow->DayPanels[index]->color(), !inMonth      ? clMedGray
                                                        : column == 0 ? clRed
                                                        : column == 6 ? clAqua
                                                                      : clBtnFace);
    }
}

namespace {

// The lowest contrast between the text of a panel and its fill: the fill is read away from the
// text and the edges, the text is the pixel of the caption that stands out most from it.
double captionContrast(Panel *panel)
{
    const QImage image = panel->grab().toImage();
    const QColor fill = image.pixelColor(8, image.height() / 2);
    double best = 1;
    for (int y = image.height() / 2 - 8; y <= image.height() / 2 + 8; ++y)
        for (int x = image.width() / 2 - 12; x <= image.width() / 2 + 12; ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
    return best;
}

} // namespace

void MonthAtAGlanceTest::numbersReadOnEveryFill_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light theme") << false;
    QTest::newRow("dark theme") << true;
}

void MonthAtAGlanceTest::numbersReadOnEveryFill()
{
    QFETCH(bool, dark);
    const ScopedTheme theme(dark);

    saveErrand(u"20230920"_qs, u"検索される用事"_qs);
    start(QDate(2023, 9, 21));
    // September 2023: holidays on Mondays and on a Saturday (the 23rd); today; one search match.
    mainWindow->edtSearch->setText(u"検索"_qs);
    mainWindow->Button3->click();
    QCOMPARE(mainWindow->DayPanels[24]->color(), clYellow);

    QList<Panel *> panels{mainWindow->Panel1, mainWindow->Panel2, mainWindow->Panel3, mainWindow->Panel4,
                          mainWindow->Panel5, mainWindow->Panel6, mainWindow->Panel7};
    for (Panel *cell : mainWindow->DayPanels)
        if (!cell->caption().isEmpty())
            panels << cell;
    for (Panel *panel : panels) {
        const double contrast = captionContrast(panel);
        QVERIFY2(contrast >= 4.5,
                 qPrintable(u"%1 「%2」: %3:1"_qs.arg(panel->objectName(), panel->caption()).arg(contrast)));
    }
}

void MonthAtAGlanceTest::cellsAreButtonsToAssistiveTechnology()
{
    start(QDate(2026, 12, 16));
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(mainWindow->DayPanels[17]);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Button);
    QCOMPARE(cell->text(QAccessible::Name), u"2026年12月16日 水曜日"_qs);
    QVERIFY(cell->actionInterface());
    QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    QVERIFY(!cell->state().disabled);
    // A cell that shows no day has nothing to open.
    QVERIFY(QAccessible::queryAccessibleInterface(mainWindow->DayPanels[0])->state().disabled);

    // A screen reader moves the focus to a day (AT-SPI's GrabFocus is this action).
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    cell->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(QApplication::focusWidget(), mainWindow->DayPanels[17]);
    // A cell that shows no day takes no focus.
    QAccessible::queryAccessibleInterface(mainWindow->DayPanels[0])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(QApplication::focusWidget(), mainWindow->DayPanels[17]);

    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->lblDay->text(), u"2026/12/16"_qs);
}

void MonthAtAGlanceTest::cellsStayButtonsWhenAnotherWindowGoes_data()
{
    QTest::addColumn<bool>("firstGoes");
    QTest::newRow("the first window goes") << true;
    QTest::newRow("the second window goes") << false;
}

// Two main windows in one process, each with its own program, as the tests make them. The cells are
// asked after another month is shown, so that those whose day came only then are asked afresh.
void MonthAtAGlanceTest::cellsStayButtonsWhenAnotherWindowGoes()
{
    QFETCH(bool, firstGoes);

    auto first = std::make_unique<TestProgram>();
    auto second = std::make_unique<TestProgram>();
    (firstGoes ? first : second).reset();
    TForm1 *staying = (firstGoes ? second : first)->Form1;
    renderMonth(*staying, u"2026"_qs, u"11"_qs); // from Sunday the 1st: the first cell shows a day now

    const QStringList actions{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()};
    for (Panel *cell : staying->DayPanels) {
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(cell);
        QVERIFY(spoken);
        QVERIFY2(spoken->role() == QAccessible::Button && spoken->actionInterface() &&
                     spoken->actionInterface()->actionNames() == actions,
                 qPrintable(cell->objectName()));
    }
}

void MonthAtAGlanceTest::windowsCarryTheProgramIcon()
{
    start(QDate(2026, 12, 16));
    QVERIFY(!mainWindow->windowIcon().isNull());
    QVERIFY(!Form2->windowIcon().pixmap(48).isNull());
}

QTEST_MAIN(MonthAtAGlanceTest)
#include "tst_month_at_a_glance.moc"
