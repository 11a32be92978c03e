#pragma once

#include <QObject>

class ClickableNotification;
class Clock;
class ErrandStore;
class RepeatBook;
class ReminderSettings;
class WakeUpTimer;

// Today's errand as a reminder. At the time of day the user chose, or at the first check after it
// (a start of the program, a wake from sleep), a desktop notification titled with the date
// (「12月15日（火）の用事」) shows the errand's first lines, once per day per user: the day is
// remembered in the settings, so a restart does not show it again, an errand changed later that day
// brings no second one, and of several copies of the program running at once, only the first to
// record the day shows it. The day's repeats count as its errand, each marked 「（繰り返し）」. No errand,
// or reminders turned off: nothing. The errand is read when the
// reminder comes, so it shows the text as it is then. Clicking the notification emits openToday(), with
// the desktop's activation token for the click when it gave one.
class DailyReminder : public QObject {
    Q_OBJECT
public:
    DailyReminder(const Clock &clock, const ErrandStore &errands, const RepeatBook &repeats, ReminderSettings &settings,
                  WakeUpTimer &timer, ClickableNotification &notification, QObject *parent = nullptr);

    // Shows today's reminder if it is due and not yet shown, then arms the timer for the next one.
    // Runs at start-up, when the timer fires and when the clock or the settings change.
    void check();

    // Today, by the reminder's clock.
    QDate today() const;

    // The notification's title for a day: 「12月15日（火）の用事」.
    static QString titleFor(QDate day);

signals:
    void openToday(const QString &activationToken);

private:
    const Clock &clock_;
    const ErrandStore &errands_;
    const RepeatBook &repeats_;
    ReminderSettings &settings_;
    WakeUpTimer &timer_;
    ClickableNotification &notification_;
};
