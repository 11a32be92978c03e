#pragma once

#include <QWidget>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The day editor: the date of one day, its errand in a multi-line editor, saving, the "BR" line
// break conversion, and the program's one countdown. It knows its day only through lblDay: the
// caption shows the date, the "hint" property holds the section the errand is saved under.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Created hidden; with the main window as owner it stays above it and has no taskbar entry.
    explicit TForm2(QWidget *owner = nullptr);

    QFrame *Panel1{};
    QLabel *lblTime{}, *lblDay{}, *Label2{};
    QLineEdit *edtTime{};
    QPushButton *btnTime{}, *btnReset{}, *Button1{}, *Button2{};
    QPlainTextEdit *Memo{};
    QTimer *TTime{};

    void Button1Click(); // 変換
    void Button2Click(); // 内容を保存する
    void btnTimeClick();
    void btnResetClick();
    void TTimeTimer();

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
    // キャンセル returns false: the caller leaves everything as it is. Nothing unsaved: true at once.
    bool settleUnsavedText();

signals:
    // A save has written the errand file.
    void errandSaved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();

    // The text as last opened or saved, to tell unsaved changes.
    QString savedText_;
};

extern TForm2 *Form2;
