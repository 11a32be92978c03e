#pragma once

#include "month_view/panel.h"

#include <QObject>

class ErrandStore;

// The marks of the shown month, kept in step with the errand file: read at each rendering, and after
// a save of the editor taken from what the save wrote, for the one day saved, without reading the
// file again.
class ErrandMarks : public QObject {
    Q_OBJECT
public:
    ErrandMarks(const ErrandStore &errands, const DayCells &cells, QObject *parent);

    // Marks each shown day that holds an errand (the dot, and the errand's first lines as its tooltip
    // and description) from one read of the file; a cell that shows no day carries no mark.
    void show();
    // The day of `section` now holds `errand` (saved by this program).
    void showSaved(const QString &section, const QString &errand);

private:
    const ErrandStore &errands_;
    const DayCells &cells_;
};
