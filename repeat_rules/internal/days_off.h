#pragma once

#include <QDate>
#include <QHash>
#include <QSet>

// Saturdays, Sundays and national holidays (振替休日 and 休日 among them), with the holidays of each
// year computed once for the life of the object: one expansion asks about the same few years many
// times, and computing a year's holidays costs far more than looking one up.
class DaysOff {
public:
    bool isDayOff(QDate day);

    // `day` itself when it is no day off, else the nearest day before (`step` -1) or after (`step` 1)
    // it that is none.
    QDate nearestWorkingDay(QDate day, int step);

private:
    const QSet<QDate> &holidaysOf(int year);

    QHash<int, QSet<QDate>> holidaysByYear_;
};
