#pragma once

#include "sync/conflict_copies.h"

#include <QDialog>

// The one window in which a conflict copy is merged: the days the copy adds, and each day whose
// errand differs side by side (この ファイル / コピー, read-only) with its choice 「こちらを残す」
// 「コピーを採る」「両方を残す」. It only shows and collects; whoever opened it merges on 統合する.
// Made as a child window of the main window, so that it stays above it.
class ConflictCopyWindow : public QDialog {
    Q_OBJECT
public:
    ConflictCopyWindow(ConflictCopies::Plan plan, QWidget *owner);

    // The plan with the choices as the buttons now say.
    const ConflictCopies::Plan &plan() const { return plan_; }

signals:
    // 統合する.
    void mergeRequested();
    // あとで, Esc or closing the window: every file stays as it is.
    void postponed();

private:
    QWidget *conflictBox(qsizetype index);

    ConflictCopies::Plan plan_;
};
