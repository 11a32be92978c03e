#pragma once

#include <QDate>
#include <QString>
#include <QTime>

class UserSettings;

// What the user chose about today's reminder, kept in the user's settings (never in the errand file): whether to remind
// at all (on for a new user), at what time (08:00), whether the program stays around in the tray to remind (off), and
// the last day whose reminder was shown.
class ReminderSettings {
public:
    explicit ReminderSettings(UserSettings &settings) : settings_(settings) {}

    bool remindsAtAll() const;
    void setRemindsAtAll(bool on);

    QTime reminderTime() const;
    void setReminderTime(QTime time);

    bool staysInTray() const;
    void setStaysInTray(bool on);

    QDate lastReminded() const;
    void setLastReminded(QDate day);

private:
    UserSettings &settings_;
};
