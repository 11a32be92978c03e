#pragma once

#include <QObject>

class Clock;
class ErrandSearchWindow;
class ErrandStore;
class MessageBoxes;
class TForm1;

// 「すべての月から探す…」 on the main window: Ctrl+F, Shift+Enter in the search field and the context
// menu open the results window with the search field's text; a day chosen there is shown in the grid
// (the fields set to its month) and opened in the editor, through the question about unsaved text.
// The results window is made the first time it is asked for and kept.
class ErrandSearchCommand : public QObject {
    Q_OBJECT
public:
    ErrandSearchCommand(TForm1 &window, const ErrandStore &errands, const Clock &clock, MessageBoxes &boxes);

    // Opens the results window with the search field's text.
    void open();
    // The errand file changed: an open results window searches again.
    void refresh();

    // The results window, once it has been opened.
    ErrandSearchWindow *results() const { return results_; }

private:
    TForm1 &window_;
    const ErrandStore &errands_;
    const Clock &clock_;
    MessageBoxes &boxes_;
    ErrandSearchWindow *results_ = nullptr;
};
