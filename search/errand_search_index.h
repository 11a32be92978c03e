#pragma once

#include "errand_file/dated_errand.h"
#include "errand_file/file_snapshot.h"

#include <QList>
#include <functional>
#include <optional>

// Where the search of every month takes the errands from: every day's errand, and which version of the
// file a read would give, told without reading it (nullopt: no file), so that the errands are read
// again only when the file changed. The program's source is the errand file (ErrandStore); tests
// hand in lists of their own.
struct ErrandSearchSource {
    std::function<QList<DatedErrand>()> readErrands;
    std::function<std::optional<FileVersion>()> fileVersion;
};

// The errands of the file in date order, each kept with its text folded for the search
// (errand_search_folding.h), so that a search scans memory and not the file. Every question looks at
// the file's version first and reads the file again when it is another than the one read: what a
// save or another program changed is always found. Days that name no date and empty errands are
// left out.
class ErrandSearchIndex {
public:
    explicit ErrandSearchIndex(ErrandSearchSource source) : source_(std::move(source)) {}

    // The days whose errand contains `text`, both folded, in date order; a match never starts or
    // ends inside a character. An empty text finds nothing.
    QList<DatedErrand> daysContaining(const QString &text);

    // The days from `day` on, `day` first when it has an errand, in date order.
    QList<DatedErrand> daysFrom(QDate day);

    // Lets go of the errands kept; the next question reads the file again.
    void forget();

private:
    struct Entry {
        DatedErrand errand;
        QString folded;
    };

    // The errands as the file holds them now: those kept, or read again when the file changed.
    const QList<Entry> &entries();

    ErrandSearchSource source_;
    bool kept_ = false;                      // whether entries_ hold a read of the file
    std::optional<FileVersion> versionRead_; // the file's version, looked at just before that read
    QList<Entry> entries_;
};
