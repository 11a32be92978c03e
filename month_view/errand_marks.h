#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"

#include <QObject>

class ErrandStore;
class QWidget;

// The marks of the shown month, kept in step with the errand file: read at each rendering, and after
// a save of the editor taken from what the save wrote, for the one day saved, without reading the
// file again.
class ErrandMarks : public QObject {
    Q_OBJECT
public:
    // `page` is the page the window shows and `cells` its day cells.
    ErrandMarks(const ErrandStore &errands, const MonthPage &page, const DayCells &cells, QObject *parent);

    // Marks each shown day that holds an errand (the dot, and the errand's first lines as its tooltip
    // and description) from one read of the file; a cell that shows no day carries no mark.
    void show();
    // The day of `section` now holds `errand` (saved by this program).
    void showSaved(const QString &section, const QString &errand);

    // Until `window` paints its first frame, show() only notes that the marks are wanted, and they are
    // placed as soon as that frame is on the screen: a large errand file never holds back the window's
    // first appearance, and the grid is drawn once, its marks added after it.
    void waitForFirstFrameOf(QWidget *window);

private:
    const ErrandStore &errands_;
    const MonthPage &page_;
    const DayCells &cells_;
    bool waiting_ = false;
    bool wanted_ = false;
};
