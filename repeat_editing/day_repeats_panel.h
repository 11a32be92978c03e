#pragma once

#include <QDate>
#include <QWidget>

class MessageBoxes;
class QListWidget;
class QPushButton;
class RepeatCommands;

// Beside the day editor's errand: the repeats that fall on the day shown, each with 「編集…」,
// 「この日だけ休む」 and 「削除」 for the one chosen in the list. Hidden while the day has none.
class DayRepeatsPanel : public QWidget {
    Q_OBJECT
public:
    DayRepeatsPanel(RepeatCommands &commands, MessageBoxes &boxes, QWidget *parent);

    // Lists the repeats on `day` (an invalid date: none).
    void showDay(QDate day);
    // Lists them again as the errand file holds them now, keeping the chosen one chosen.
    void refresh();

    void editClick();
    void skipDayClick();
    void deleteClick();

    QListWidget *list() const { return list_; }

private:
    // The section of the repeat chosen in the list; throws when none is.
    QString chosenSection() const;

    RepeatCommands &commands_;
    QDate day_;
    QListWidget *list_{};
    QPushButton *edit_{}, *skipDay_{}, *delete_{};
};
