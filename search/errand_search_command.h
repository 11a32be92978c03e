#pragma once

#include "errand_file/dated_errand.h"

#include <QList>
#include <QObject>

class Clock;
class ErrandSearchWindow;
class ErrandStore;
class MessageBoxes;
class RepeatBook;
class TForm1;

// 「すべての月から探す…」 on the main window: Ctrl+F, Shift+Enter in the search field and the context
// menu open the results window with the search field's text; a day chosen there is shown in the grid
// (the fields set to its month) and opened in the editor, through the question about unsaved text.
// The results window is made the first time it is asked for and kept. The days of repeating errands
// are listed too, each marked 「（繰り返し）」.
class ErrandSearchCommand : public QObject {
    Q_OBJECT
public:
    ErrandSearchCommand(TForm1 &window, const ErrandStore &errands, const RepeatBook &repeats, const Clock &clock,
                        MessageBoxes &boxes);

    // Opens the results window with the search field's text.
    void open();
    // The errand file changed: an open results window searches again.
    void refresh();

    // The results window, once it has been opened.
    ErrandSearchWindow *results() const { return results_; }

private:
    // Every day's errand, and the days of the repeats from the earliest dated errand (or a repeat's own
    // start, when later) to a year from today, both included.
    QList<DatedErrand> errandsAndRepeats() const;

    TForm1 &window_;
    const ErrandStore &errands_;
    const RepeatBook &repeats_;
    const Clock &clock_;
    MessageBoxes &boxes_;
    ErrandSearchWindow *results_ = nullptr;
};
