#pragma once

#include <QDate>
#include <QTime>

class QSettings;

// What the user chose about today's reminder, kept per user in their configuration folder (never in
// the errand file): whether to remind at all (on for a new user), at what time (08:00), whether the
// program stays around in the tray to remind (off), and the last day whose reminder was shown.
class ReminderSettings {
public:
    explicit ReminderSettings(QSettings &settings) : settings_(settings) {}

    bool remindsAtAll() const;
    void setRemindsAtAll(bool on);

    QTime reminderTime() const;
    void setReminderTime(QTime time);

    bool staysInTray() const;
    void setStaysInTray(bool on);

    QDate lastReminded() const;
    void setLastReminded(QDate day);

private:
    QSettings &settings_;
};
