#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>

class QSettings;

// What the user chose about today's reminder, kept per user in their configuration folder (never in
// the errand file): whether to remind at all (on for a new user), at what time (08:00), whether the
// program stays around in the tray to remind (off), and the last day whose reminder was shown.
class ReminderSettings {
public:
    // The user's own choices: QSettings with the organisation and application "hibinowa", in the user's
    // configuration folder (~/.config/hibinowa/hibinowa.conf), beside the display choices.
    ReminderSettings();
    // The choices kept in the INI file at `path`.
    explicit ReminderSettings(const QString &path);
    ~ReminderSettings();
    ReminderSettings(const ReminderSettings &) = delete;
    ReminderSettings &operator=(const ReminderSettings &) = delete;

    bool remindsAtAll() const;
    void setRemindsAtAll(bool on);

    QTime reminderTime() const;
    void setReminderTime(QTime time);

    bool staysInTray() const;
    void setStaysInTray(bool on);

    QDate lastReminded() const;
    void setLastReminded(QDate day);

private:
    std::unique_ptr<QSettings> settings_;
};
