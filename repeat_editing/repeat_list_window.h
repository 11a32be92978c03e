#pragma once

#include <QDialog>

class MessageBoxes;
class QPushButton;
class QTableWidget;
class RepeatCommands;

// 「繰り返しの用事の一覧」: every repeat of the errand file with its rule in words
// (「毎月25日（土日祝なら前の平日）」) and its start, for 「編集…」 and 「削除」. A repeat the program cannot
// read is listed as 「読めない繰り返し」: it can be deleted, never edited. The list follows every change
// the commands make; refresh() takes in others' (another copy of the program, a sync tool).
class RepeatListWindow : public QDialog {
    Q_OBJECT
public:
    RepeatListWindow(RepeatCommands &commands, MessageBoxes &boxes, QWidget *owner);

    void refresh();

    void editClick();
    void deleteClick();

    QTableWidget *table() const { return table_; }

private:
    QString chosenSection() const;

    RepeatCommands &commands_;
    QTableWidget *table_{};
};
