/*
 * Shows the day's errand once its reminder time has come, at most once per recorded day. The
 * timer's two signals both lead to check, which decides from the clock and the settings alone and
 * then arms the timer again, so it may be called at any moment.
 */
#include "app/daily_reminder.h"

#include "app/clickable_notification.h"
#include "app/clock.h"
#include "app/regional_settings.h"
#include "app/reminder_settings.h"
#include "app/text_conversions.h"
#include "app/wake_up_timer.h"
#include "errand_file/errand_store.h"
#include "errand_file/errand_preview.h"

DailyReminder::DailyReminder(const Clock &clock, const ErrandStore &errands, ReminderSettings &settings,
                             WakeUpTimer &timer, ClickableNotification &notification, QObject *parent)
    : QObject(parent), clock_(clock), errands_(errands), settings_(settings), timer_(timer),
      notification_(notification)
{
    connect(&timer_, &WakeUpTimer::fired, this, &DailyReminder::check);
    connect(&timer_, &WakeUpTimer::clockChanged, this, &DailyReminder::check);
    connect(&notification_, &ClickableNotification::activated, this, &DailyReminder::openToday);
}

QString DailyReminder::titleFor(QDate day)
{
    // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0.
    return QStringLiteral("%1月%2日（%3）の用事")
        .arg(day.month())
        .arg(day.day())
        .arg(RegionalSettings::shortDayName(day.dayOfWeek() % 7));
}

QDate DailyReminder::today() const
{
    return clock_.today();
}

void DailyReminder::check()
{
    if (!settings_.remindsAtAll()) {
        timer_.disarm();
        return;
    }
    // Date and time come from one reading, so midnight cannot fall between them.
    const QDateTime now = clock_.now();
    const QDate today = now.date();
    const QDateTime todaysMoment(today, settings_.reminderTime());
    if (now >= todaysMoment && settings_.lastReminded() != today) {
        const QString errand = errands_.errandOf(FormatDateTime(QStringLiteral("yyyymmdd"), today));
        if (!errand.isEmpty()) {
            // Only a day with an errand is recorded, so a later check today can still show one.
            settings_.setLastReminded(today);
            notification_.show(titleFor(today), errandPreview(errand));
        }
    }
    // With a reminder time of 08:00, a check at 07:00 arms today's 08:00 and one at 08:00 arms
    // tomorrow's.
    timer_.armAt(now < todaysMoment ? todaysMoment : QDateTime(today.addDays(1), settings_.reminderTime()));
}
