#pragma once

#include "sync/conflict_copy_plan.h"
#include "sync/conflict_wording.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>

// 「2026年12月15日(火)」 for the section "20261215": a day as the merge window and a screen reader name it.
QString conflictDayName(const QString &section);

// An errand in one line of a list: its first line, with 「…」 where more follows.
QString firstLineOf(const QString &errand);

// The days whose errands differ, as the merge window lists them: the day, the file's errand, the other
// side's (the copy's or the server's, as `wording` calls it), and what will be kept. The choices live in the conflicts
// the model is given (the window's plan), so that choosing here is choosing in the plan. Holds thousands of days at the
// cost of the texts alone.
class ConflictDaysModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DayColumn, HereColumn, CopyColumn, ChoiceColumn, ColumnCount };

    // `conflicts` must outlive the model.
    ConflictDaysModel(QList<ErrandConflict> &conflicts, ConflictWording wording, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ErrandConflict &conflict(int row) const { return conflicts_[row]; }
    // The row of the day "YYYYMMDD", or -1.
    int rowOf(const QString &section) const;

    // Sets the choice of each of `rows`.
    void choose(const QList<int> &rows, ConflictChoice choice);

private:
    QList<ErrandConflict> &conflicts_;
    ConflictWording wording_;
};

// The days only the copy holds, which the merge adds to the file: the day and its errand.
class AddedDaysModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DayColumn, ErrandColumn, ColumnCount };

    explicit AddedDaysModel(const QMap<QString, QString> &added, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // In day order, for the rows; pointing into the map the model is given.
    QList<QMap<QString, QString>::const_iterator> days_;
};
