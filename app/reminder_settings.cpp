/*
 * Reads and writes the reminder choices straight through one QSettings object, with no copies of
 * its own, so a getter sees what the last setter stored. The defaults live in the getters and are
 * not written back. Each setter calls sync() at once, so a choice does not wait for the event loop
 * to be saved.
 */
#include "app/reminder_settings.h"

#include <QSettings>

namespace {

constexpr auto remindKey = "reminder/enabled";
constexpr auto timeKey = "reminder/time";
constexpr auto trayKey = "reminder/stayInTray";
constexpr auto lastKey = "reminder/lastShown";

} // namespace

ReminderSettings::ReminderSettings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("hibinowa"), QStringLiteral("hibinowa")))
{
}

ReminderSettings::ReminderSettings(const QString &path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

ReminderSettings::~ReminderSettings() = default;

bool ReminderSettings::remindsAtAll() const
{
    return settings_->value(remindKey, true).toBool();
}

void ReminderSettings::setRemindsAtAll(bool on)
{
    settings_->setValue(remindKey, on);
    settings_->sync();
}

QTime ReminderSettings::reminderTime() const
{
    const QTime time = QTime::fromString(settings_->value(timeKey).toString(), QStringLiteral("HH:mm"));
    // A missing key gives an empty string, which is as invalid as "25:00": both end as 08:00.
    return time.isValid() ? time : QTime(8, 0);
}

void ReminderSettings::setReminderTime(QTime time)
{
    // Seconds are dropped: 07:30:45 is kept as 07:30.
    settings_->setValue(timeKey, time.toString(QStringLiteral("HH:mm")));
    settings_->sync();
}

bool ReminderSettings::staysInTray() const
{
    return settings_->value(trayKey, false).toBool();
}

void ReminderSettings::setStaysInTray(bool on)
{
    settings_->setValue(trayKey, on);
    settings_->sync();
}

QDate ReminderSettings::lastReminded() const
{
    // With nothing kept yet this is a null date, equal to no real day.
    return QDate::fromString(settings_->value(lastKey).toString(), Qt::ISODate);
}

void ReminderSettings::setLastReminded(QDate day)
{
    settings_->setValue(lastKey, day.toString(Qt::ISODate));
    settings_->sync();
}
