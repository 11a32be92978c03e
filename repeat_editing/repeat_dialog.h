#pragma once

#include "repeat_rules/repeat_rule.h"

#include <QDialog>
#include <functional>

class MessageBoxes;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// 「繰り返しの用事」: the text of a repeat, its rule (毎週, 隔週, 毎月の日にち, 毎月の第N曜日, 毎年), its start,
// what it does on days off (土日祝のとき) and its end. 保存 checks the rule (repeat_rule_words.h): a fault
// is said in a box and the dialog stays; a sound rule goes to `save`, and the dialog closes when that
// returns (an AppError it throws is shown, and the dialog stays). キャンセル and Esc save nothing.
// Shown window-modal with open(); tests drive it without a loop of its own.
class RepeatDialog : public QDialog {
    Q_OBJECT
public:
    // `rule` fills the controls: a new repeat's has its start and perhaps its text. Its skipped days are
    // kept as they are.
    RepeatDialog(const RepeatRule &rule, MessageBoxes &boxes, std::function<void(const RepeatRule &)> save,
                 QWidget *parent);

    // The rule as the controls say now.
    RepeatRule rule() const;

    // 保存's steps.
    void saveClick();

private:
    void createControls();
    void showRule(const RepeatRule &rule);
    // The yearly rule's month and day, and the defaults of the other kinds, follow the start.
    void followStart();
    void showKindOptions();

    MessageBoxes &boxes_;
    std::function<void(const RepeatRule &)> save_;
    QList<QDate> skippedDays_;

    QPlainTextEdit *text_{};
    QComboBox *kind_{};
    QStackedWidget *kindOptions_{};
    QList<QCheckBox *> weekdays_;      // 月 … 日
    QComboBox *monthDay_{};            // 1日 … 31日, 末日
    QList<QCheckBox *> weeksOfMonth_;  // 第1 … 第5, 最終
    QList<QCheckBox *> monthWeekdays_; // 月 … 日
    QLabel *yearlyDay_{};
    QDateEdit *start_{};
    QComboBox *holidays_{};
    QRadioButton *noEnd_{};
    QRadioButton *endOn_{};
    QDateEdit *end_{};
    QPushButton *saveButton_{};
};
