#pragma once

#include <QDate>
#include <QString>

// One day's errand, as the errand file keeps it; or a day a repeating errand falls on, with its text.
struct DatedErrand {
    QDate day;
    QString errand;
    bool isRepeat = false;
};
