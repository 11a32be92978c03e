#pragma once

#include "errand_file/dated_errand.h"

#include <QAbstractTableModel>

// The days whose errand contains a text, in date order, as a table for an item view: the date with
// its weekday (「2017/04/05 (水)」), the day's national holiday if any, and the errand's first line.
// The matching is the month search's (case included); an empty text matches nothing.
class ErrandSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, HolidayColumn, ErrandColumn, ColumnCount };

    explicit ErrandSearchModel(QObject *parent = nullptr);

    // Keeps the days of `errands` whose errand contains `text`.
    void search(const QList<DatedErrand> &errands, const QString &text);

    QDate dayAt(int row) const { return matches_.value(row).day; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString dateText(QDate day);

private:
    QList<DatedErrand> matches_;
};
