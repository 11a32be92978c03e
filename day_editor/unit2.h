#pragma once

#include "day_editor/opened_errand.h"
#include "day_editor/unsaved_text_question.h"
#include "ui_common/display_size.h"

#include <QWidget>

class Attention;
class Countdown;
class CountdownClock;
class DayRepeatsPanel;
class ErrandStore;
class MessageBoxes;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class RepeatCommands;

// The day editor: the date of one day, its errand in a multi-line editor, saving, the "BR" line
// break conversion, and the program's one countdown; beside the errand, the repeats that fall on the
// day, and 「繰り返し…」 to add one. It knows its day only through lblDay: the
// caption shows the date, the "hint" property holds the section the errand is saved under.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Created hidden, with the errand file it saves to, the boxes it shows, the clock of its countdown
    // and the way it asks for the user's attention when the time is up. The main window becomes its
    // owner (TForm1's constructor): then it stays above it and has no taskbar entry. `size` grows the
    // designed layout in proportion (DisplaySize); 100 % is the layout as designed.
    TForm2(ErrandStore &errands, RepeatCommands &repeats, MessageBoxes &boxes, const CountdownClock &countdownClock,
           Attention &attention, QWidget *owner = nullptr, DisplaySize size = DisplaySize());

    QFrame *Panel1{};
    QLabel *lblTime{}, *lblDay{}, *Label2{};
    QLineEdit *edtTime{};
    QPushButton *btnTime{}, *btnReset{}, *Button1{}, *Button2{};
    QPlainTextEdit *Memo{};
    // The countdown's one-second timer; the countdown owns it.
    QTimer *TTime{};
    // 「繰り返し…」 and the day's repeats.
    QPushButton *repeatButton{};
    DayRepeatsPanel *dayRepeats{};

    void Button1Click(); // 変換
    void Button2Click(); // 内容を保存する
    void btnTimeClick();
    void btnResetClick();
    void TTimeTimer();
    void repeatButtonClick(); // 繰り返し…

    // The editor's whole text, lines joined with CR LF.
    QString memoText() const;
    // Replaces the editor's text; CR LF, CR and LF each end a line.
    void setMemoText(const QString &text);

    // The section the errand is saved under (lblDay's hint).
    QString dayHint() const;

    // Shows the day: lblDay takes the date caption and the section as its hint, and the window
    // comes to the front.
    void showDay(const QString &caption, const QString &section);

    // Opens a day: its stored errand replaces the editor's text, then the day is shown with the
    // errand in focus.
    void openDay(const QString &caption, const QString &section, const QString &errand);

    // Whether the editor's text differs from what was last opened or saved.
    bool hasUnsavedText() const;

    // Before the editor's text is replaced or dropped: asks whether to save unsaved text. はい saves
    // (and throws the write error if the save fails), いいえ drops it; both return true, to go on.
    // キャンセル returns false: the caller leaves everything as it is, and so does キャンセル in the
    // question of a save that finds the day changed elsewhere. Nothing unsaved: true at once.
    bool settleUnsavedText();

    // After another program changed the errand file: without unsaved text, the day shown takes its
    // errand as stored now (same day, same date); unsaved text stays, and its save will ask. The day's
    // repeats are listed as stored now either way.
    void followStoredErrand();

    // The program's one countdown, which this window shows.
    const Countdown &countdown() const { return *countdown_; }

signals:
    // A save has written `errand` under `section` in the errand file.
    void errandSaved(const QString &section, const QString &errand);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    // Button2Click's steps; false when the user kept the text unsaved.
    bool saveDay();
    // The day's errand as read from the file replaces the editor's text and is the one opened.
    void showStoredErrand(const QString &errand);
    // showStoredErrand() for the day already open (読み込み), keeping what it replaces undoable.
    void reloadStoredErrand(const QString &errand);

    ErrandStore &errands_;
    RepeatCommands &repeats_;
    MessageBoxes &boxes_;
    Attention &attention_;
    Countdown *countdown_;
    UnsavedTextQuestion unsavedText_;
    OpenedErrand openedErrand_;
};
