#pragma once

#include "month_view/panel.h"

#include <QKeySequence>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The 42 day cells in reading order: index = row × 7 + column, Sunday is column 0. Filled from the
// main window at the start of every rendering; every other handler uses it as it was last filled.
extern std::array<Panel *, 42> DayPanels;

// The main window: search, year and month fields, the buttons, the weekday headers and the grid of
// day cells. Each handler reads as the steps it performs; the window only wires widgets to them.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the controls, then runs FormCreate, which fills the fields with today and renders.
    explicit TForm1(QWidget *parent = nullptr);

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

    void FormCreate();
    void Button1Click(); // 前月
    void Button2Click(); // 次月
    void Button3Click(); // 用事の日付を探す
    void Button4Click(); // 用事リセット
    void Button5Click(); // カレンダーを見る
    void PanelTitleClick(Panel *Sender);

    // Keyboard paging: the previous or next month shown at once, or the current month again.
    void showPreviousMonth();
    void showNextMonth();
    void showCurrentMonth();

    // Moves today's frame to the current date; runs at every midnight.
    void markToday();
    // Reads the errand file once and marks the shown days that hold an errand.
    void showErrandMarks();

    // Fires at the next midnight, so today's frame moves without a restart.
    QTimer *midnightTimer{};

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void setTabOrder();
    void ResetHighlight();
    void stepMonth(int direction);
    void greyEmptyCells();
    void showHolidays();
    void scheduleMidnight();
    void moveFocusFrom(Panel *cell, int arrowKey);
    void addShortcut(const QKeySequence &keys, void (TForm1::*handler)());
    std::array<Panel *, 42> dayCells() const;
};

extern TForm1 *Form1;
