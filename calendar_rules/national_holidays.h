#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Japan's national holidays (祝日 and the days off the holiday law adds to them), computed from the
// law of 20 July 1948 and its amendments rather than read from a list. Names are spelled as the
// Cabinet Office publishes them: "元日", "振替休日", "休日", "休日（祝日扱い）", …
//
// Only the years 1948 to 2099 have holidays: before 1948 there was no such law, and the equinox days
// are computed by a formula that holds for 1900 to 2099 only. Every day of another year is an
// ordinary day, without any message; so is every day of 1948 before the law took effect.

struct NationalHoliday {
    QDate date;
    QString name;

    friend bool operator==(const NationalHoliday &, const NationalHoliday &) = default;
};

// The holidays of a year in date order; empty for a year outside 1948–2099.
QList<NationalHoliday> nationalHolidaysOfYear(int year);

// The holidays of one month (1–12) of a year in date order, for showing a month at once.
QList<NationalHoliday> nationalHolidaysOfMonth(int year, int month);

// The holiday's name, or nullopt for an ordinary day and for an invalid date.
std::optional<QString> nationalHolidayName(QDate date);
