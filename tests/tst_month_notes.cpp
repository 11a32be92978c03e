#include "month_view/month_heading_label.h"
#include "palette_fixture.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// What the main window tells beyond the day numbers and marks: the month's heading above the grid, the
// holidays' names and the 六曜 in the cells, and the choice to show the 六曜 or not.
class MonthNotesTest : public QObject {
    Q_OBJECT
private slots:
    void headingNamesTheRenderedMonth_data();
    void headingNamesTheRenderedMonth();
    void steppingLeavesTheHeading();
    void failedRenderingEmptiesTheHeading_data();
    void failedRenderingEmptiesTheHeading();
    void headingHasAPlaceOfItsOwn();
    void headingFollowsThePalette_data();
    void headingFollowsThePalette();
    void notesKeepClearOfTheNumberAndMarks_data();
    void notesKeepClearOfTheNumberAndMarks();
    void longHolidayNamesAreElided();
    void cellsKeepTheirFillWhereItIsRead_data();
    void cellsKeepTheirFillWhereItIsRead();
    void rokuyoInTheDescription_data();
    void rokuyoInTheDescription();
    void rokuyoChoiceIsRemembered();
};

namespace {

MonthHeadingLabel *headingOf(TForm1 *window)
{
    return window->findChild<MonthHeadingLabel *>(QStringLiteral("monthHeading"));
}

// A command of the context menu, which the window carries for its keys.
QAction *menuAction(TForm1 *window, const QString &text)
{
    for (QAction *action : window->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The pixels where two pictures of the same size differ.
QList<QPoint> differences(const QImage &first, const QImage &second)
{
    QList<QPoint> points;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != second.pixel(x, y))
                points << QPoint(x, y);
    return points;
}

QImage picture(TForm1 *window, const QString &caption, TColor fill, const QString &holiday, const QString &rokuyo)
{
    Panel panel(window); // the window's face, as its cells have
    panel.resize(98, 57);
    panel.setCaption(caption);
    panel.setColor(fill);
    panel.setHolidayName(holiday);
    panel.setLunisolarNote(rokuyo, rokuyo.isEmpty() ? QString() : u"旧暦"_qs + rokuyo);
    return panel.grab().toImage();
}

} // namespace

void MonthNotesTest::headingNamesTheRenderedMonth_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("heading");

    QTest::newRow("2026-12") << u"2026"_qs << u"12"_qs << u"2026年12月　令和8年"_qs;
    QTest::newRow("first year of an era") << u"2019"_qs << u"5"_qs << u"2019年5月　令和元年"_qs;
    QTest::newRow("era changes on the 8th") << u"1989"_qs << u"1"_qs << u"1989年1月　昭和64年／平成元年"_qs;
    QTest::newRow("era changes on the 30th") << u"1912"_qs << u"7"_qs << u"1912年7月　明治45年／大正元年"_qs;
    QTest::newRow("before the Gregorian calendar") << u"1872"_qs << u"12"_qs << u"1872年12月"_qs;
    QTest::newRow("full-width digits, leading zero") << u"２０２５"_qs << u"０５"_qs << u"2025年5月　令和7年"_qs;
    QTest::newRow("last month of the calendar") << u"9999"_qs << u"12"_qs << u"9999年12月　令和7981年"_qs;
}

void MonthNotesTest::headingNamesTheRenderedMonth()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, heading);
    TestProgram program(QDate(2026, 12, 16));
    TForm1 *window = program.Form1;
    MonthHeadingLabel *label = headingOf(window);
    QVERIFY(label);
    QCOMPARE(label->text(), u"2026年12月　令和8年"_qs); // the start-up's month

    renderMonth(*window, year, month);
    QVERIFY(program.boxes.boxes.isEmpty());
    QCOMPARE(label->text(), heading);
    QVERIFY(!label->isHidden());
    // A screen reader hears the heading as it stands.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(label);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), heading);
}

void MonthNotesTest::steppingLeavesTheHeading()
{
    TestProgram program(QDate(2026, 12, 16));
    TForm1 *window = program.Form1;
    MonthHeadingLabel *label = headingOf(window);
    // 前月 and 次月 step the fields only; the heading names the grid's month until the next rendering.
    window->Button2->click();
    window->Button2->click();
    QCOMPARE(window->edtmon->text(), u"2"_qs);
    QCOMPARE(label->text(), u"2026年12月　令和8年"_qs);
    window->Button1->click();
    QCOMPARE(label->text(), u"2026年12月　令和8年"_qs);
    QCOMPARE(label->accessibleName(), u"2026年12月　令和8年"_qs);
    window->Button5->click();
    QCOMPARE(label->text(), u"2027年1月　令和9年"_qs);
    QCOMPARE(label->accessibleName(), u"2027年1月　令和9年"_qs);

    // PgUp shows the month before at once, and so names it.
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->edtSearch, Qt::Key_PageUp);
    QCOMPARE(label->text(), u"2026年12月　令和8年"_qs);
    QVERIFY(program.boxes.boxes.isEmpty());
}

void MonthNotesTest::failedRenderingEmptiesTheHeading_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("box");

    QTest::newRow("year 0") << u"0"_qs << u"6"_qs << u"入力値を見直してください"_qs;
    QTest::newRow("empty month") << u"2026"_qs << QString() << u"入力値を見直してください"_qs;
    QTest::newRow("month 13") << u"2026"_qs << u"13"_qs << u"'2026/13/1' は日付または時刻ではありません."_qs;
}

void MonthNotesTest::failedRenderingEmptiesTheHeading()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, box);
    TestProgram program(QDate(2026, 12, 16));
    TForm1 *window = program.Form1;
    MonthHeadingLabel *label = headingOf(window);
    renderMonth(*window, year, month);
    QCOMPARE(program.boxes.texts(), QStringList{box});
    // The grid then shows no day, and the heading names no month: it is empty, hidden and silent.
    for (Panel *cell : window->DayPanels)
        QCOMPARE(cell->caption(), QString());
    QCOMPARE(label->text(), QString());
    QCOMPARE(label->accessibleName(), QString());
    QVERIFY(label->isHidden());

    // The next good rendering names its month again.
    renderMonth(*window, u"2027"_qs, u"3"_qs);
    QCOMPARE(label->text(), u"2027年3月　令和9年"_qs);
    QVERIFY(!label->isHidden());
}

void MonthNotesTest::headingHasAPlaceOfItsOwn()
{
    TestProgram program;
    TForm1 *window = program.Form1;
    MonthHeadingLabel *label = headingOf(window);
    // Above the weekday headers, beside カレンダーを見る, over no other control.
    const QRect place = label->geometry();
    QVERIFY2(place.top() >= 63 && place.bottom() <= 110, qPrintable(u"%1..%2"_qs.arg(place.top()).arg(place.bottom())));
    for (QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control != label && !control->isWindow())
            QVERIFY2(!control->geometry().intersects(place), qPrintable(control->objectName()));
    }
    // The longest heading a month has fits.
    renderMonth(*window, u"1989"_qs, u"1"_qs);
    QVERIFY(label->sizeHint().width() <= place.width());
    QVERIFY(label->sizeHint().height() <= place.height());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
}

void MonthNotesTest::headingFollowsThePalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light theme") << false;
    QTest::newRow("dark theme") << true;
}

void MonthNotesTest::headingFollowsThePalette()
{
    QFETCH(bool, dark);
    const ScopedTheme theme(dark);
    TestProgram program;
    const QImage image = headingOf(program.Form1)->grab().toImage();
    // The window's background behind it, its text in the window's text colour.
    const QColor background = QApplication::palette().color(QPalette::Window);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    QCOMPARE(image.pixelColor(image.width() - 1, 0), background);
    bool textDrawn = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            textDrawn = textDrawn || image.pixelColor(x, y) == text;
    QVERIFY(textDrawn);
}

void MonthNotesTest::notesKeepClearOfTheNumberAndMarks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<TColor>("fill");
    QTest::addColumn<QString>("holiday");
    QTest::addColumn<QString>("rokuyo");

    QTest::newRow("holiday on a weekday") << u"4"_qs << clBtnFace << u"振替休日"_qs << u"先勝"_qs;
    QTest::newRow("holiday on a Saturday") << u"23"_qs << clAqua << u"勤労感謝の日"_qs << u"大安"_qs;
    QTest::newRow("holiday on a Sunday") << u"3"_qs << clRed << u"文化の日"_qs << u"仏滅"_qs;
    QTest::newRow("long name") << u"1"_qs << clBtnFace << u"休日（祝日扱い）"_qs << u"赤口"_qs;
    QTest::newRow("search match, no holiday") << u"31"_qs << clYellow << QString() << u"友引"_qs;
    QTest::newRow("holiday, 六曜 hidden") << u"15"_qs << clBtnFace << u"スポーツの日"_qs << QString();
}

void MonthNotesTest::notesKeepClearOfTheNumberAndMarks()
{
    QFETCH(QString, caption);
    QFETCH(TColor, fill);
    QFETCH(QString, holiday);
    QFETCH(QString, rokuyo);
    TestProgram program;
    TForm1 *window = program.Form1;

    const QImage blank = picture(window, QString(), fill, QString(), QString());
    const QList<QPoint> number = differences(blank, picture(window, caption, fill, QString(), QString()));
    const QList<QPoint> notes = differences(blank, picture(window, QString(), fill, holiday, rokuyo));
    QVERIFY(!number.isEmpty());
    QCOMPARE(notes.isEmpty(), holiday.isEmpty() && rokuyo.isEmpty());

    const QRect numberBox = QRegion(QPolygon(number)).boundingRect().adjusted(-1, -1, 1, 1);
    for (const QPoint &point : notes) {
        const QString where = u"(%1, %2)"_qs.arg(point.x()).arg(point.y());
        QVERIFY2(!numberBox.contains(point), qPrintable(u"over the number at "_qs + where));
        // The corner, today's frame (a 2-pixel line 3 pixels inside) and the focus mark (6 inside).
        QVERIFY2(point.x() > 6 && point.x() < 90 && point.y() > 6 && point.y() < 49,
                 qPrintable(u"over the frame or focus mark at "_qs + where));
        // The errand's dot, 10 pixels in from the top right corner.
        QVERIFY2(QLineF(point, QPointF(87, 10)).length() > 6, qPrintable(u"over the errand's dot at "_qs + where));
        // Where the fill is read, left of the number.
        QVERIFY2(point != QPoint(16, 28), qPrintable(u"over the fill's sample point"_qs));
    }
    // The holiday's name below the number in the holiday colour, the 六曜 above it in the top left.
    const QColor holidayInk = holidayColorOn(fill, window->palette());
    const QImage both = picture(window, caption, fill, holiday, rokuyo);
    bool nameBelow = false, rokuyoAbove = false;
    for (const QPoint &point : notes) {
        nameBelow = nameBelow || (point.y() > numberBox.bottom() && both.pixelColor(point) == holidayInk);
        rokuyoAbove = rokuyoAbove || (point.y() < numberBox.top() && point.x() < numberBox.left());
    }
    QCOMPARE(nameBelow, !holiday.isEmpty());
    QCOMPARE(rokuyoAbove, !rokuyo.isEmpty());
}

void MonthNotesTest::longHolidayNamesAreElided()
{
    TestProgram program;
    TForm1 *window = program.Form1;
    renderMonth(*window, u"2019"_qs, u"10"_qs);
    // October 2019 starts on a Tuesday: the holiday of the 14th, at index 15, is cut short with "…", and
    // its whole name stays in the tooltip and the description.
    Panel *cell = window->DayPanels[15];
    const QString name = u"体育の日（スポーツの日）"_qs;
    QCOMPARE(cell->holidayName(), name);
    QCOMPARE(cell->toolTip(), name);
    QVERIFY(cell->accessibleDescription().startsWith(name + u"\n"_qs));
    QFont small = cell->font();
    small.setPixelSize(9);
    QVERIFY(QFontMetrics(small).horizontalAdvance(cell->holidayName()) > 98 - 16);
    const QList<QPoint> drawn = differences(picture(window, QString(), clBtnFace, QString(), QString()),
                                            picture(window, QString(), clBtnFace, cell->holidayName(), QString()));
    const QRect box = QRegion(QPolygon(drawn)).boundingRect();
    QVERIFY2(box.left() >= 8 && box.right() <= 98 - 8, qPrintable(u"%1..%2"_qs.arg(box.left()).arg(box.right())));
}

void MonthNotesTest::cellsKeepTheirFillWhereItIsRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light theme") << false;
    QTest::newRow("dark theme") << true;
}

void MonthNotesTest::cellsKeepTheirFillWhereItIsRead()
{
    QFETCH(bool, dark);
    const ScopedTheme theme(dark);
    TestErrandFile errandFile;
    ErrandStore(errandFile.path()).save(u"20241104"_qs, u"振替休日の用事"_qs);
    TestProgram program(QDate(2024, 11, 20), errandFile.path());
    TForm1 *window = program.Form1;
    // November 2024: holidays on Sunday the 3rd, Monday the 4th and Saturday the 23rd; 六曜 on every day.
    for (Panel *cell : window->DayPanels) {
        if (cell->caption().isEmpty() || cell->isToday())
            continue;
        QVERIFY(!cell->rokuyo().isEmpty());
        const QImage image = cell->grab().toImage();
        const QColor fill = toQColor(cell->color(), cell->palette());
        // The top-left corner inside the edge, and where the end-to-end test reads the fill and looks for
        // today's frame.
        const QList<QPoint> kept{{1, 1},   {2, 2},  {4, 4},   {5, 1},  {1, 5},
                                 {16, 28}, {3, 28}, {95, 28}, {16, 3}, {16, 54}};
        for (const QPoint &point : kept)
            QVERIFY2(image.pixelColor(point) == fill,
                     qPrintable(u"%1 at (%2, %3)"_qs.arg(cell->objectName()).arg(point.x()).arg(point.y())));
    }
}

void MonthNotesTest::rokuyoInTheDescription_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("rokuyo");
    QTest::addColumn<QString>("description");

    // February 2016 starts on a Monday; the 8th is the lunisolar new year.
    QTest::newRow("first day of the year") << u"2016"_qs << u"2"_qs << 8 << u"先勝"_qs << u"旧暦1月1日 先勝"_qs;
    QTest::newRow("holiday first") << u"2016"_qs << u"2"_qs << 11 << u"仏滅"_qs << u"建国記念の日\n旧暦1月4日 仏滅"_qs;
    // A leap month counts as the month it repeats: December 2033 starts on a Thursday, 閏11月 on the 22nd.
    QTest::newRow("leap month") << u"2033"_qs << u"12"_qs << 25 << u"大安"_qs << u"旧暦閏11月1日 大安"_qs;
    QTest::newRow("first day with 六曜") << u"1901"_qs << u"1"_qs << 2 << u"先負"_qs << u"旧暦11月11日 先負"_qs;
    QTest::newRow("after 2099: none") << u"2100"_qs << u"1"_qs << 5 << QString() << QString();
    QTest::newRow("before 1901: none") << u"1900"_qs << u"12"_qs << 6 << QString() << QString();
}

void MonthNotesTest::rokuyoInTheDescription()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, index);
    QFETCH(QString, rokuyo);
    QFETCH(QString, description);
    TestProgram program;
    TForm1 *window = program.Form1;
    renderMonth(*window, year, month);
    QVERIFY(program.boxes.boxes.isEmpty());
    Panel *cell = window->DayPanels[index];
    QCOMPARE(cell->rokuyo(), rokuyo);
    QCOMPARE(cell->accessibleDescription(), description);
    // The tooltip keeps to the holiday and the errand.
    QVERIFY(!cell->toolTip().contains(u"旧暦"_qs));
    // A cell that shows no day has none.
    QCOMPARE(window->DayPanels[41]->rokuyo(), QString());
}

void MonthNotesTest::rokuyoChoiceIsRemembered()
{
    const QTemporaryDir settingsFolder;
    const QString settings = settingsFolder.filePath(u"hibinowa.conf"_qs);
    TestErrandFile errandFile;
    ErrandStore(errandFile.path()).save(u"20261201"_qs, u"用事"_qs);
    const QByteArray errandBytes = [&] {
        QFile file(errandFile.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // December 2026: the 1st (a Tuesday) at index 2.
    const auto topLeftDrawn = [](Panel *cell) {
        const QImage image = cell->grab().toImage();
        const QColor fill = toQColor(cell->color(), cell->palette());
        for (int y = 7; y < 20; ++y)
            for (int x = 7; x < 30; ++x)
                if (image.pixelColor(x, y) != fill)
                    return true;
        return false;
    };
    {
        TestProgram program(QDate(2026, 12, 16), errandFile.path(), settings);
        TForm1 *window = program.Form1;
        QAction *toggle = menuAction(window, u"六曜を表示"_qs);
        QVERIFY(toggle);
        QVERIFY(toggle->isCheckable());
        QVERIFY(toggle->isChecked()); // shown by default
        Panel *first = window->DayPanels[2];
        QCOMPARE(first->rokuyo(), u"友引"_qs);
        QVERIFY(topLeftDrawn(first));

        // Hidden at once, without rendering again: the fields may have been stepped meanwhile.
        window->Button2->click();
        toggle->trigger();
        QVERIFY(!toggle->isChecked());
        QCOMPARE(window->DayPanels[2]->Tag, 20261201);
        for (Panel *cell : window->DayPanels) {
            QCOMPARE(cell->rokuyo(), QString());
            QVERIFY(!cell->accessibleDescription().contains(u"旧暦"_qs));
        }
        QVERIFY(!topLeftDrawn(first));
        QCOMPARE(first->accessibleDescription(), u"用事"_qs);
        // And stays hidden through the next rendering.
        window->Button5->click();
        QCOMPARE(window->DayPanels[5]->Tag, 20270101);
        QCOMPARE(window->DayPanels[5]->rokuyo(), QString());
        QVERIFY(program.boxes.boxes.isEmpty());
    }
    {
        // A window started next reads the choice.
        TestProgram program(QDate(2026, 12, 16), errandFile.path(), settings);
        TForm1 *window = program.Form1;
        QAction *toggle = menuAction(window, u"六曜を表示"_qs);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(window->DayPanels[2]->rokuyo(), QString());
        toggle->trigger();
        QCOMPARE(window->DayPanels[2]->rokuyo(), u"友引"_qs);
        QCOMPARE(window->DayPanels[2]->accessibleDescription(), u"旧暦10月23日 友引\n用事"_qs);
    }
    {
        TestProgram program(QDate(2026, 12, 16), errandFile.path(), settings);
        QVERIFY(menuAction(program.Form1, u"六曜を表示"_qs)->isChecked());
    }
    // The choice lives in the settings file, never in the errand file.
    QVERIFY(QFile::exists(settings));
    QFile file(errandFile.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), errandBytes);
}

QTEST_MAIN(MonthNotesTest)
#include "tst_month_notes.moc"
