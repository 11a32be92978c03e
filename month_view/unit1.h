#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"
#include "month_view/rokuyo_marks.h"
#include "ui_common/display_size.h"

#include <QHash>
#include <QWidget>
#include <functional>

class Clock;
class ErrandMarks;
class ErrandStore;
class MainWindowMenu;
class MessageBoxes;
class MonthHeadingLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class RepeatBook;
class TForm2;
class TodayFrame;
class ViewPreferences;

// The main window: search, year and month fields, the buttons, the weekday headers and the grid of
// day cells. Each handler reads as the steps it performs; the window only wires widgets to them, and
// what a glance at the grid adds (the month's heading, today, holidays, 六曜, errand marks), the keys
// beyond the buttons and the context menu's commands live in units of their own, called in one line
// each.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // When the errand marks are placed. AfterFirstFrame: renderings before the window's first frame
    // leave them to be placed once that frame is on the screen (at the program's start, so that a large
    // errand file never holds the window back); Immediately: each rendering places them.
    enum class Marks { Immediately, AfterFirstFrame };

    // Builds the controls with the errand file and its repeats, the boxes, the clock and the user's display choices it
    // uses, then runs FormCreate, which fills the fields with today and renders. `Form2` is the day
    // editor the cells open days in: this window becomes its owner, so it stays above this one, has no
    // taskbar entry of its own and is deleted with it.
    // `size` grows the designed layout in proportion (DisplaySize); 100 % is the layout as designed.
    TForm1(ErrandStore &errands, const RepeatBook &repeats, MessageBoxes &boxes, const Clock &clock,
           ViewPreferences &preferences, TForm2 &Form2, Marks marks = Marks::Immediately,
           DisplaySize size = DisplaySize());
    ~TForm1() override;

    // The window's client size as designed, at 100 %.
    static QSize designedSize();

    QLabel *Label1{}, *Label2{}, *Label3{};
    QLineEdit *edtSearch{}, *edtyear{}, *edtmon{};
    QPushButton *Button1{}, *Button2{}, *Button3{}, *Button4{}, *Button5{};
    Panel *Panel1{}, *Panel2{}, *Panel3{}, *Panel4{}, *Panel5{}, *Panel6{}, *Panel7{};
    Panel *Panel8{}, *Panel9{}, *Panel10{}, *Panel11{}, *Panel12{}, *Panel13{}, *Panel14{};
    Panel *Panel15{}, *Panel16{}, *Panel17{}, *Panel18{}, *Panel19{}, *Panel20{}, *Panel21{};
    Panel *Panel22{}, *Panel23{}, *Panel24{}, *Panel25{}, *Panel26{}, *Panel27{}, *Panel28{};
    Panel *Panel29{}, *Panel30{}, *Panel31{}, *Panel32{}, *Panel33{}, *Panel34{}, *Panel35{};
    Panel *Panel36{}, *Panel37{}, *Panel38{}, *Panel39{}, *Panel40{}, *Panel41{}, *Panel42{};
    Panel *Panel43{}, *Panel44{}, *Panel45{}, *Panel46{}, *Panel47{}, *Panel48{}, *Panel49{};

    // Panel8 … Panel49 in reading order: index = row × 7 + column, Sunday is column 0. Filled once,
    // when the cells are made.
    DayCells DayPanels{};

    void FormCreate();
    void Button1Click(); // 前月
    void Button2Click(); // 次月
    void Button3Click(); // 用事の日付を探す
    void Button4Click(); // 用事リセット
    void Button5Click(); // カレンダーを見る
    void PanelTitleClick(Panel *Sender);
    // What a cell's click does once the editor's unsaved text is settled: opens the day `cell` shows.
    void openDayOf(const Panel *cell);

    // The day editor the cells open days in.
    TForm2 &dayEditor() const { return Form2; }

    // Marks the shown days that hold an errand, from one read of the errand file.
    void showErrandMarks();

    // The page the grid shows: the month of the last rendering that succeeded, or an empty page after
    // one that failed (or before the first).
    const MonthPage &shownPage() const { return page_; }

    // Shows the month of `day`: the fields set to it and the grid rendered as カレンダーを見る does.
    void showMonthOf(QDate day);
    // Opens `day` in the editor as a click on its cell does once the editor's unsaved text is
    // settled (the caller asks first); nothing when the grid does not show it.
    void openShownDay(QDate day);

    // The context menu, for the program's commands beyond this window's.
    MainWindowMenu &menu() const { return *menu_; }

    // While `hides` says so, closing the window hides it instead of ending the program (the program
    // stays in the tray to remind).
    void setCloseHidesWindow(std::function<bool()> hides) { closeHidesWindow_ = std::move(hides); }

signals:
    void closed();
    // The grid shows another page (or the same one again): each rendering ends with it.
    void pageChanged(const MonthPage &page);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The texts of the repeats on each day of `sections` ("YYYYMMDD"), by section.
    using RepeatTexts = QHash<QString, QStringList>;
    RepeatTexts repeatTextsOf(const QStringList &sections) const;
    void createControls();
    void setTabOrder();
    void ResetHighlight();
    void stepMonth(int direction);
    void greyEmptyCells();
    void paintDesignedFills();
    void pageWasRendered();

    ErrandStore &errands_;
    const RepeatBook &repeats_;
    MessageBoxes &boxes_;
    const Clock &clock_;
    TForm2 &Form2;
    MonthPage page_;
    DayCellAccessibility dayCellAccessibility_;
    TodayFrame *todayFrame_{};
    MonthHeadingLabel *heading_{};
    RokuyoMarks rokuyo_;
    MainWindowMenu *menu_{};
    ErrandMarks *errandMarks_{};
    std::function<bool()> closeHidesWindow_;
};
