#pragma once

#include <QDate>

class TForm1;

// Asks about the editor's unsaved text as a click on a cell does and, unless that is answered
// キャンセル, shows the month of `day` in the main window (the fields set to it, then rendered as
// カレンダーを見る does) and opens the day in the editor. For the commands that jump to a day: a row of the search of
// every month, today's reminder. Throws what rendering or opening throws.
void openDayInEditor(TForm1 &window, QDate day);
