#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"

#include <QObject>

class ErrandStore;
class RepeatBook;
class QWidget;
class ViewPreferences;

// The marks of the shown month, kept in step with the errand file: read at each rendering, and after
// a save of the editor taken from what the save wrote, for the one day saved, without reading the
// file again. A day's repeats count as its errand does, shown after it. Each cell shows its errand's first lines, or
// only a mark where the user turned the text off (「用事をマスに表示」, remembered in the preferences).
class ErrandMarks : public QObject {
    Q_OBJECT
public:
    // `page` is the page the window shows and `cells` its day cells.
    ErrandMarks(const ErrandStore &errands, const RepeatBook &repeats, ViewPreferences &preferences,
                const MonthPage &page, const DayCells &cells, QObject *parent);

    bool isTextShown() const;
    // Remembers the choice and shows the cells again, without reading the file.
    void setTextShown(bool shown);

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
    const RepeatBook &repeats_;
    ViewPreferences &preferences_;
    const MonthPage &page_;
    const DayCells &cells_;
    bool waiting_ = false;
    bool wanted_ = false;
};
