/*
 * Presents found days as a read-only table of date, holiday and errand. A search or a listing asks
 * the index for the days and replaces the rows as a whole, and the view then reads the cells
 * through data().
 */
#include "search/errand_search_model.h"

#include "calendar_rules/national_holidays.h"
#include "foundation/text_conversions.h"
#include "repeat_rules/repeat_note.h"

ErrandSearchModel::ErrandSearchModel(ErrandSearchSource source, QObject *parent)
    : QAbstractTableModel(parent), index_(std::move(source))
{
}

void ErrandSearchModel::search(const QString &text)
{
    show(index_.daysContaining(text));
}

void ErrandSearchModel::listFrom(QDate today)
{
    show(index_.daysFrom(today));
}

void ErrandSearchModel::show(QList<DatedErrand> days)
{
    // The rows are swapped between the two reset calls, so attached views drop their old indexes,
    // the current row and selection included.
    beginResetModel();
    matches_ = std::move(days);
    endResetModel();
}

QString ErrandSearchModel::dateText(QDate day)
{
    // In this format mm is the month, unlike in Qt's own date formats, where it means minutes.
    return FormatDateTime(QStringLiteral("yyyy/mm/dd (aaa)"), day);
}

int ErrandSearchModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below its cells, so a valid parent has none.
    return parent.isValid() ? 0 : int(matches_.size());
}

int ErrandSearchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ErrandSearchModel::data(const QModelIndex &index, int role) const
{
    // Tooltips give the same text as the cell, except for the errand, whose tooltip has every
    // line.
    if (!index.isValid() || index.row() >= matches_.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const DatedErrand &match = matches_[index.row()];
    switch (index.column()) {
    case DateColumn:
        return dateText(match.day);
    case HolidayColumn:
        return nationalHolidayName(match.day).value_or(QString());
    case ErrandColumn: {
        const QString errand = match.isRepeat ? withRepeatNote(match.errand) : match.errand;
        if (role == Qt::ToolTipRole)
            return errand;
        QString firstLine = errand;
        // Cutting at CR and then at LF handles either line ending and the pair: "a\r\nb" becomes
        // "a".
        for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n')})
            firstLine = firstLine.section(lineBreak, 0, 0);
        return firstLine;
    }
    default:
        return {};
    }
}

QVariant ErrandSearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return QStringLiteral("日付");
    case HolidayColumn:
        return QStringLiteral("祝日");
    case ErrandColumn:
        return QStringLiteral("用事");
    default:
        return {};
    }
}
