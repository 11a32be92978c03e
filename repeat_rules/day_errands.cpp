/*
 * Joins the day's own errand with the marked text of each repeat on that day, leaving out an empty
 * errand so that no blank line comes first.
 */
#include "repeat_rules/day_errands.h"

#include "calendar_rules/day_key.h"
#include "errand_file/errand_store.h"
#include "repeat_rules/repeat_book.h"
#include "repeat_rules/repeat_note.h"

#include <QStringList>

QString errandsOfDay(const ErrandStore &errands, const RepeatBook &repeats, QDate day)
{
    QStringList texts;
    if (const QString own = errands.errandOf(dayKey(day)); !own.isEmpty())
        texts.append(own);
    for (const RepeatOnDay &repeat : repeats.onDay(day))
        texts.append(withRepeatNote(repeat.text));
    return texts.join(QStringLiteral("\r\n"));
}
