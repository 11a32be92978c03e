#pragma once

#include "calendar_rules/month_page.h"

class ErrandStore;
class MessageBoxes;
class RepeatBook;
class QWidget;

// 「月を印刷…」: asks with the print dialog where to print the month of the page the window shows (A4 landscape unless
// the user chooses otherwise; "print to file" writes a PDF), then prints it with its errands and
// repeats, read from the file once. While the page shows no day, a box says there is nothing to print. Throws
// AppError when the chosen printer or file cannot be written.
void printShownMonth(QWidget *window, const MonthPage &page, const ErrandStore &errands, const RepeatBook &repeats,
                     MessageBoxes &boxes, bool showsRokuyo);
