// The windows at a size for older eyes (表示の大きさ): every place, size and text in proportion, 100 % as
// designed, the choice kept for the next start and taken by the program starting anew, after the day
// editor's unsaved text is settled.

#include "app/program.h"
#include "day_editor/countdown.h"
#include "day_editor/unit2.h"
#include "foundation/user_settings.h"
#include "month_view/main_window_menu.h"
#include "ui_common/display_size.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class DisplaySizeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { settingsFolder = std::make_unique<QTemporaryDir>(); }
    void sizesThatFitTheScreen_data();
    void sizesThatFitTheScreen();
    void choicesAreKept_data();
    void choicesAreKept();
    void windowsGrowInProportion_data();
    void windowsGrowInProportion();
    void menuChoosesASize_data();
    void menuChoosesASize();
    void runningTimerKeepsTheRun();

private:
    // A program whose settings hold the size `percent` (none: never chosen).
    std::unique_ptr<TestProgram> programAt(std::optional<int> percent)
    {
        if (percent) {
            UserSettings settings(settingsPath());
            settings.setValue(u"Display/SizePercent"_qs, *percent);
        }
        return std::make_unique<TestProgram>(QDate(2026, 12, 16), errandFile.path(), settingsPath());
    }
    QString settingsPath() const { return settingsFolder->filePath(u"hibinowa.conf"_qs); }
    static QAction *sizeChoice(TForm1 &window, const QString &caption)
    {
        for (QAction *action : window.menu().actions())
            if (action->text() == u"表示の大きさ"_qs)
                for (QAction *choice : action->findChild<QActionGroup *>()->actions())
                    if (choice->text() == caption)
                        return choice;
        qFatal("no size %s", qPrintable(caption));
    }

    std::unique_ptr<QTemporaryDir> settingsFolder;
    TestErrandFile errandFile;
};

void DisplaySizeTest::choicesAreKept_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("percent");
    QTest::newRow("125") << 125 << 125;
    QTest::newRow("200") << 200 << 200;
    QTest::newRow("not a choice: 100") << 175 << 100;
    QTest::newRow("nonsense: 100") << -1 << 100;
}

void DisplaySizeTest::choicesAreKept()
{
    QFETCH(int, stored);
    QFETCH(int, percent);
    UserSettings settings(settingsPath());
    QCOMPARE(DisplaySize::chosenIn(settings).percent(), 100);
    settings.setValue(u"Display/SizePercent"_qs, stored);
    QCOMPARE(DisplaySize::chosenIn(settings).percent(), percent);
    DisplaySize(150).rememberIn(settings);
    QCOMPARE(DisplaySize::chosenIn(UserSettings(settingsPath())).percent(), 150);
}

// A size is offered where the main window fits the screen's free room at it.
void DisplaySizeTest::sizesThatFitTheScreen_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QList<int>>("fitting");
    QTest::newRow("1280x800 laptop") << QSize(1280, 800) << QList<int>{100, 125};
    QTest::newRow("1920x1040 (a panel below)") << QSize(1920, 1040) << QList<int>{100, 125, 150};
    QTest::newRow("2560x1400") << QSize(2560, 1400) << QList<int>{100, 125, 150, 200};
    QTest::newRow("exactly 150 %") << QSize(1296, 960) << QList<int>{100, 125, 150};
    QTest::newRow("one pixel short of 150 %") << QSize(1296, 959) << QList<int>{100, 125};
}

void DisplaySizeTest::sizesThatFitTheScreen()
{
    QFETCH(QSize, room);
    QFETCH(QList<int>, fitting);
    QList<int> fits;
    for (const int percent : DisplaySize::choices)
        if (DisplaySize(percent).fitsIn(TForm1::designedSize(), room))
            fits << percent;
    QCOMPARE(fits, fitting);
}

void DisplaySizeTest::windowsGrowInProportion_data()
{
    QTest::addColumn<int>("percent");
    for (const int percent : DisplaySize::choices)
        QTest::newRow(qPrintable(u"%1 %"_qs.arg(percent))) << percent;
}

// Each control of both windows stands where the designed layout puts it, grown by the size; 100 % is the
// designed layout to the pixel. A screen reader is told the true place on the screen.
void DisplaySizeTest::windowsGrowInProportion()
{
    QFETCH(int, percent);
    const DisplaySize size(percent);
    const auto designed = programAt(std::nullopt);
    QFile::remove(settingsPath());
    const auto grown = programAt(percent);

    QCOMPARE(designed->Form1->size(), QSize(864, 640));
    QCOMPARE(designed->Form1->DayPanels[0]->geometry(), QRect(24, 160, 98, 57));
    QCOMPARE(grown->Form1->size(), QSize(size.px(864), size.px(640)));
    QCOMPARE(grown->Form2->size(), QSize(size.px(794), size.px(495)));
    for (QWidget *window : {static_cast<QWidget *>(grown->Form1), static_cast<QWidget *>(grown->Form2)}) {
        QWidget *original = window == grown->Form1 ? static_cast<QWidget *>(designed->Form1) : designed->Form2;
        for (QWidget *control : window->findChildren<QWidget *>()) {
            const QLayout *layout = control->parentWidget() ? control->parentWidget()->layout() : nullptr;
            if (control->objectName().isEmpty() || control->isWindow() || control->window() != window ||
                (layout && layout->indexOf(control) >= 0))
                continue;
            auto *same = original->findChild<QWidget *>(control->objectName());
            QVERIFY2(same, qPrintable(control->objectName()));
            const QRect expected = size.rect(same->geometry());
            if (qobject_cast<QLabel *>(control)) { // a caption grows rather than being cut
                QCOMPARE(control->pos(), expected.topLeft());
                QCOMPARE(control->height(), expected.height());
                QVERIFY(control->width() >= expected.width());
                QVERIFY(size.isDesigned() || control->width() >= control->sizeHint().width());
            } else {
                QCOMPARE(control->geometry(), expected);
            }
            if (same->font().pixelSize() > 0)
                QCOMPARE(control->font().pixelSize(), size.px(same->font().pixelSize()));
        }
    }
    // The editor's panel keeps its designed height, grown, and the errand fills the rest.
    grown->Form2->layout()->activate();
    QCOMPARE(grown->Form2->Panel1->height(), size.px(169));
    QCOMPARE(grown->Form2->Memo->height(), size.px(495) - size.px(169));

    grown->Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(grown->Form1));
    Panel *cell = grown->Form1->DayPanels[10];
    QCOMPARE(QAccessible::queryAccessibleInterface(cell)->rect(), QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()));
}

void DisplaySizeTest::menuChoosesASize_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<MessageBoxAnswer>("answer");
    QTest::addColumn<int>("kept");
    QTest::newRow("nothing unsaved") << false << MessageBoxAnswer::Yes << 150;
    QTest::newRow("unsaved, いいえ: dropped") << true << MessageBoxAnswer::No << 150;
    QTest::newRow("unsaved, キャンセル: as it was") << true << MessageBoxAnswer::Cancel << 100;
}

// A size chosen in the menu is kept and taken by the program starting anew; キャンセル in the question about
// the editor's unsaved text keeps everything as it was, the menu's check too.
void DisplaySizeTest::menuChoosesASize()
{
    QFETCH(bool, unsaved);
    QFETCH(MessageBoxAnswer, answer);
    QFETCH(int, kept);
    const auto program = programAt(std::nullopt);
    if (unsaved) {
        program->Form1->PanelTitleClick(program->Form1->DayPanels[10]);
        program->Form2->Memo->setPlainText(u"書きかけ"_qs);
        program->boxes.questionAnswer = answer;
    }
    sizeChoice(*program->Form1, u"150 %"_qs)->trigger();

    QCOMPARE(program->boxes.boxes.size(), unsaved ? 1 : 0);
    QCOMPARE(DisplaySize::chosenIn(UserSettings(settingsPath())).percent(), kept);
    QCOMPARE(program->restarts, kept == 150 ? 1 : 0);
    QCOMPARE(sizeChoice(*program->Form1, u"150 %"_qs)->isChecked(), kept == 150);
    QCOMPARE(sizeChoice(*program->Form1, u"100 %"_qs)->isChecked(), kept == 100);
}

// The kitchen timer would not survive a new start: the size is kept for the next one, and the user told.
void DisplaySizeTest::runningTimerKeepsTheRun()
{
    const auto program = programAt(std::nullopt);
    program->Form1->PanelTitleClick(program->Form1->DayPanels[10]);
    program->Form2->edtTime->setText(u"3"_qs);
    program->Form2->btnTime->click();
    QVERIFY(program->Form2->countdown().isRunning());
    sizeChoice(*program->Form1, u"125 %"_qs)->trigger();

    QCOMPARE(program->restarts, 0);
    QCOMPARE(DisplaySize::chosenIn(UserSettings(settingsPath())).percent(), 125);
    QCOMPARE(program->boxes.texts(),
             QStringList{u"タイマーが動いているため、表示の大きさは次に起動したときに変わります"_qs});
    QVERIFY(program->Form2->countdown().isRunning());
}

QTEST_MAIN(DisplaySizeTest)
#include "tst_display_size.moc"
