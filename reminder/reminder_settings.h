#pragma once

#include <QDate>
#include <QString>
#include <QTime>

class UserSettings;

// What the user chose about today's reminder, kept in the user's settings (never in the errand file): whether to remind
// at all (on for a new user), at what time (08:00), whether the program stays around in the tray to remind (off), and
// the last day whose reminder was shown, which every running copy reads from the file as it is (a shared value of the
// user's settings).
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
    // Records that the reminder of `day` is shown, unless it was recorded already, by this copy or
    // another running at the same time: true for the one copy that is to show it.
    bool claimReminderOf(QDate day);

private:
    UserSettings &settings_;
};
