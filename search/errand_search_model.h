#pragma once

#include "errand_file/dated_errand.h"
#include "search/errand_search_index.h"

#include <QAbstractTableModel>

// The days found in the errand file, in date order, as a table for an item view: the date with its
// weekday (「2017/04/05 (水)」), the day's national holiday if any, and the errand's first line. It
// keeps the file's errands, folded for the search, from the first search until forget(), and reads
// the file again only when it changed (errand_search_index.h).
class ErrandSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, HolidayColumn, ErrandColumn, ColumnCount };

    explicit ErrandSearchModel(ErrandSearchSource source, QObject *parent = nullptr);

    // Lists the days whose errand contains `text`, width and kana folded (errand_search_folding.h);
    // an empty text finds nothing.
    void search(const QString &text);
    // Lists the days from `today` on: what is coming.
    void listFrom(QDate today);
    // Lets go of the errands kept, for as long as nobody searches.
    void forget() { index_.forget(); }

    QDate dayAt(int row) const { return matches_.value(row).day; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString dateText(QDate day);

private:
    void show(QList<DatedErrand> days);

    ErrandSearchIndex index_;
    QList<DatedErrand> matches_;
};
