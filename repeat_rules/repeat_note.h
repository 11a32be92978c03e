#pragma once

#include <QString>
#include <QStringList>

// A repeat's text where a day's errands are listed (a tooltip, a screen reader's description, the
// list of every month's matches, a reminder): marked 「（繰り返し）」 at the end of its first line, so
// that it reads apart from the day's own errand.
QString withRepeatNote(const QString &text);

// The note itself.
QString repeatNote();
