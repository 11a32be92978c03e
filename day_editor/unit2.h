#pragma once

#include <QWidget>

class Panel;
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

    Panel *Panel1{};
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

private:
    void createControls();
};

extern TForm2 *Form2;
