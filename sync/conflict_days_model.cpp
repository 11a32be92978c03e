/*
 * Feeds the merge window's two lists straight from the plan, without copying the errands.
 * ConflictDaysModel reads and writes the plan's conflicts through a reference and announces
 * changed choices with dataChanged, which the window listens to. AddedDaysModel is read-only and
 * reaches its days through stored map iterators. In both, a cell shows an errand's first line and
 * its tooltip the whole text.
 */
#include "sync/conflict_days_model.h"

#include "calendar_rules/day_key.h"
#include "foundation/text_conversions.h"

#include <algorithm>

QString conflictDayName(const QString &section)
{
    return FormatDateTime(QStringLiteral("yyyy年m月d日(aaa)"), dayOfKey(section));
}

QString firstLineOf(const QString &errand)
{
    // Stops at either half of a line break, so "a\r\nb" gives "a…". A break at the very end also
    // brings the 「…」, and an errand that starts with one shows nothing else.
    const auto end = std::find_if(errand.cbegin(), errand.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (end == errand.cend())
        return errand;
    return errand.left(end - errand.cbegin()) + u'…';
}

ConflictDaysModel::ConflictDaysModel(QList<ErrandConflict> &conflicts, ConflictWording wording, QObject *parent)
    : QAbstractTableModel(parent), conflicts_(conflicts), wording_(std::move(wording))
{
}

int ConflictDaysModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(conflicts_.size());
}

int ConflictDaysModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConflictDaysModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ErrandConflict &conflict = conflicts_[index.row()];
    // The tooltip takes the same path as the display text but skips the cut to one line.
    const bool whole = role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && !whole)
        return {};
    switch (index.column()) {
    case DayColumn:
        return conflictDayName(conflict.section);
    case HereColumn:
        return whole ? conflict.here : firstLineOf(conflict.here);
    case CopyColumn:
        return whole ? conflict.copy : firstLineOf(conflict.copy);
    case ChoiceColumn:
        return wording_.caption(conflict.choice);
    }
    return {};
}

QVariant ConflictDaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DayColumn:
        return QStringLiteral("日付");
    case HereColumn:
        return QStringLiteral("この ファイル");
    case CopyColumn:
        return wording_.otherSide;
    case ChoiceColumn:
        return QStringLiteral("残すもの");
    }
    return {};
}

int ConflictDaysModel::rowOf(const QString &section) const
{
    // Needs the conflicts sorted by section; for "YYYYMMDD" text order is date order. lower_bound
    // gives the first section not below the key, so equality is still checked: with 20261214 and
    // 20261216 in the list, 20261215 lands on row 1 and gives -1.
    const auto found =
        std::lower_bound(conflicts_.cbegin(), conflicts_.cend(), section,
                         [](const ErrandConflict &conflict, const QString &key) { return conflict.section < key; });
    return found != conflicts_.cend() && found->section == section ? int(found - conflicts_.cbegin()) : -1;
}

void ConflictDaysModel::choose(const QList<int> &rows, ConflictChoice choice)
{
    // Both start outside the table, so the first changed row sets both, and last stays -1 when
    // nothing changed.
    int first = rowCount();
    int last = -1;
    for (const int row : rows) {
        // Rows that already have the choice do not widen the range: for rows 3 and 1 with row 1
        // already set, only row 3 is reported.
        if (row < 0 || row >= rowCount() || conflicts_[row].choice == choice)
            continue;
        conflicts_[row].choice = choice;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    // One signal spans from the lowest to the highest changed row, so a choice for thousands of
    // days refreshes the views once.
    if (last >= 0)
        emit dataChanged(index(first, ChoiceColumn), index(last, ChoiceColumn), {Qt::DisplayRole});
}

AddedDaysModel::AddedDaysModel(const QMap<QString, QString> &added, QObject *parent) : QAbstractTableModel(parent)
{
    days_.reserve(added.size());
    // A map cannot be indexed by position, so an iterator is kept for each row. They hold only
    // while the map exists and is not changed.
    for (auto day = added.cbegin(); day != added.cend(); ++day)
        days_.append(day);
}

int AddedDaysModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(days_.size());
}

int AddedDaysModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AddedDaysModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const auto day = days_[index.row()];
    if (index.column() == DayColumn && role == Qt::DisplayRole)
        return conflictDayName(day.key());
    if (index.column() == ErrandColumn && role == Qt::DisplayRole)
        return firstLineOf(day.value());
    // Only the errand column has a tooltip, as the day is already shown in full.
    if (index.column() == ErrandColumn && role == Qt::ToolTipRole)
        return day.value();
    return {};
}

QVariant AddedDaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == DayColumn ? QStringLiteral("日付") : QStringLiteral("コピーの用事");
}
