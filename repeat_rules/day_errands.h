#pragma once

#include <QDate>
#include <QString>

class ErrandStore;
class RepeatBook;

// What a day holds, in one text for a reminder or the tray: its own errand, then each repeat that
// falls on it, marked 「（繰り返し）」, each from a line of its own (CR LF between them). Empty when the day
// holds nothing.
QString errandsOfDay(const ErrandStore &errands, const RepeatBook &repeats, QDate day);
