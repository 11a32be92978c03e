#pragma once

#include "sync/conflict_copies.h"
#include "sync/conflict_wording.h"

#include <QDialog>

class ConflictDaysModel;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTableView;

// The one window in which a conflict copy is merged: the days the copy adds, listed, and the days whose
// errands differ, listed with what will be kept. The day chosen in the list shows its two errands side by
// side (この ファイル / コピー, read-only) and the choice 「こちらを残す」「コピーを採る」「両方を残す」, which
// applies to every day selected in the list (Ctrl+A: all of them). Lists and not a box per day, so that
// a copy that differs on thousands of days opens at once. It only shows and collects; whoever opened it
// merges on 統合する. Made as a child window of the main window, so that it stays above it.
//
// The days a sync with the calendar server leaves for the user are merged in the same window, in the
// server's words (ConflictWording::forServer): サーバー for コピー, 「サーバーのを採る」, and a notice of what
// the merge deletes on the server.
class ConflictCopyWindow : public QDialog {
    Q_OBJECT
public:
    ConflictCopyWindow(ConflictCopies::Plan plan, QWidget *owner);
    ConflictCopyWindow(ConflictCopies::Plan plan, ConflictWording wording, QWidget *owner);

    // The plan with the choices as the list now says.
    const ConflictCopies::Plan &plan() const { return plan_; }

    // Shows the day "YYYYMMDD" in the side-by-side view, selected alone in the list.
    void showDay(const QString &section);

    // While a merge is under way: nothing can be chosen or pressed, and the window says why.
    void setMerging(bool merging);

    // Esc or closing the window, except while a merge is under way.
    void reject() override;

signals:
    // 統合する.
    void mergeRequested();
    // あとで, Esc or closing the window: every file stays as it is.
    void postponed();

private:
    QWidget *conflictDays();
    void showCurrentDay();
    void chooseForSelectedDays(ConflictChoice choice);

    ConflictCopies::Plan plan_;
    ConflictWording wording_;
    ConflictDaysModel *conflicts_ = nullptr;
    QTableView *conflictList_ = nullptr;
    QGroupBox *dayBox_ = nullptr;
    QPlainTextEdit *here_ = nullptr;
    QPlainTextEdit *copy_ = nullptr;
    QButtonGroup *choices_ = nullptr;
    QLabel *status_ = nullptr;
    bool merging_ = false;
};
