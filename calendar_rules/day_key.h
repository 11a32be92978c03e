#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// A day's key: the date as the number yyyymmdd (a day cell's Tag) and, written as eight digits, the
// name of the day's section in the errand file ("20261215"; "09991231" for a year below 1000).
// Every place that names a day in the file or on the grid goes through these.

// The section name of `day`, "YYYYMMDD".
QString dayKey(QDate day);

// The day a section name "YYYYMMDD" names, or an invalid date for any other text (other lengths,
// signs, spaces, a day that does not exist, the year 0).
QDate dayOfKey(QStringView key);

// A day as the number yyyymmdd.
qint32 dayTag(QDate day);

// The section name of a number yyyymmdd, eight digits with leading zeros ("00000000" for 0).
QString keyOfTag(qint32 tag);
