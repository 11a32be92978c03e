#pragma once

#include <QDate>

class TForm1;

// Shows the month of `day` in the main window (the fields set to it, then rendered as カレンダーを見る
// does) and opens the day in the editor as a click on its cell does: through the question about
// unsaved text. For the commands that jump to a day: a row of the search of every month, today's
// reminder. Throws what rendering or opening throws.
void openDayInEditor(TForm1 &window, QDate day);
