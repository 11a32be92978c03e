/*
 * Reads and writes the reminder's choices as plain values in the user's settings. The day last
 * reminded goes through the shared calls instead, since several running copies of the program have
 * to agree on it.
 */
#include "reminder/reminder_settings.h"

#include "foundation/user_settings.h"

namespace {

constexpr auto remindKey = "reminder/enabled";
constexpr auto timeKey = "reminder/time";
constexpr auto trayKey = "reminder/stayInTray";
constexpr auto lastKey = "reminder/lastShown";

} // namespace

bool ReminderSettings::remindsAtAll() const
{
    return settings_.value(QLatin1String(remindKey), true).toBool();
}

void ReminderSettings::setRemindsAtAll(bool on)
{
    settings_.setValue(QLatin1String(remindKey), on);
}

QTime ReminderSettings::reminderTime() const
{
    const QTime time = QTime::fromString(settings_.value(QLatin1String(timeKey)).toString(), QStringLiteral("HH:mm"));
    // A missing or unreadable time falls back to 8:00.
    return time.isValid() ? time : QTime(8, 0);
}

void ReminderSettings::setReminderTime(QTime time)
{
    // Seconds are dropped: 08:15:40 is kept as 08:15.
    settings_.setValue(QLatin1String(timeKey), time.toString(QStringLiteral("HH:mm")));
}

bool ReminderSettings::staysInTray() const
{
    return settings_.value(QLatin1String(trayKey), false).toBool();
}

void ReminderSettings::setStaysInTray(bool on)
{
    settings_.setValue(QLatin1String(trayKey), on);
}

QDate ReminderSettings::lastReminded() const
{
    // Text that is no ISO date gives an invalid QDate, which equals no real day, so
    // DailyReminder::check() goes on to the claim.
    return QDate::fromString(settings_.sharedValue(QLatin1String(lastKey)), Qt::ISODate);
}

void ReminderSettings::setLastReminded(QDate day)
{
    settings_.setSharedValue(QLatin1String(lastKey), day.toString(Qt::ISODate));
}

bool ReminderSettings::claimReminderOf(QDate day)
{
    return settings_.claimSharedValue(QLatin1String(lastKey), day.toString(Qt::ISODate));
}
