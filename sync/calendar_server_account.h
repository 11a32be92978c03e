#pragma once

#include <QString>
#include <QUrl>

// Where the program syncs its errands, as the sync settings keep it: never the password, which lives in
// the desktop's keyring (password_keeper.h).
struct CalendarServerAccount {
    QString serverAddress; // as the user typed it
    QString user;
    QUrl calendar;        // the chosen calendar collection
    QString calendarName; // its display name, empty when it has none

    // Sync is on exactly while a calendar is kept.
    bool isSet() const { return calendar.isValid() && !calendar.isEmpty(); }
    bool operator==(const CalendarServerAccount &) const = default;
};
