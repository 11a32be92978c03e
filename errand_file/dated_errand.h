#pragma once

#include <QDate>
#include <QString>

// One day's errand, as the errand file keeps it.
struct DatedErrand {
    QDate day;
    QString errand;
};
