#pragma once

#include <QString>
#include <functional>

class ErrandStore;
class MessageBoxes;
class RepeatBook;
class QWidget;

// 「iCalendar に書き出す…」: asks where to save (a save dialog suggesting "hibinowa.ics"), then
// writes every errand and every repeat the program can read there (sync/icalendar_export.h). Nothing is written when
// the user cancels. Throws the write error when the file cannot be written. `askPath` replaces the dialog in tests; an
// empty path is a cancel.
void exportErrandsAsIcalendar(QWidget *owner, const ErrandStore &errands, const RepeatBook &repeats,
                              MessageBoxes &boxes, const std::function<QString(QWidget *owner)> &askPath = {});
