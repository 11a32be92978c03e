/*
 * Decides on each check whether today's reminder is due, shows it at most once a day and arms the
 * timer for the next moment. The timer's firing and a clock change both lead to check(), which
 * works everything out afresh from the clock and the settings.
 */
#include "reminder/daily_reminder.h"

#include "errand_file/errand_preview.h"
#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "foundation/regional_settings.h"
#include "foundation/text_conversions.h"
#include "foundation/wake_up_timer.h"
#include "reminder/reminder_settings.h"
#include "repeat_rules/day_errands.h"
#include "ui_common/clickable_notification.h"

DailyReminder::DailyReminder(const Clock &clock, const ErrandStore &errands, const RepeatBook &repeats,
                             ReminderSettings &settings, WakeUpTimer &timer, ClickableNotification &notification,
                             QObject *parent)
    : QObject(parent), clock_(clock), errands_(errands), repeats_(repeats), settings_(settings), timer_(timer),
      notification_(notification)
{
    connect(&timer_, &WakeUpTimer::fired, this, &DailyReminder::check);
    connect(&timer_, &WakeUpTimer::clockChanged, this, &DailyReminder::check);
    connect(&notification_, &ClickableNotification::activated, this, &DailyReminder::openToday);
}

QString DailyReminder::titleFor(QDate day)
{
    // Qt numbers Sunday 7; the remainder makes it 0 and leaves Monday to Saturday as 1 to 6.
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
    const QDateTime now = clock_.now();
    // Taken from the same reading as the time, so the two cannot fall on different sides of
    // midnight.
    const QDate today = now.date();
    const QDateTime todaysMoment(today, settings_.reminderTime());
    if (now >= todaysMoment && settings_.lastReminded() != today) {
        // An empty day is not claimed, so an errand added later can still be shown by another
        // check today.
        const QString errand = errandsOfDay(errands_, repeats_, today);
        // Another copy of the program may have shown it since the look above: the claim decides.
        if (!errand.isEmpty() && settings_.claimReminderOf(today))
            notification_.show(titleFor(today), errandPreview(errand));
    }
    // With a reminder time of 8:00, a check at 7:30 arms for 8:00 today, one at 8:05 for 8:00
    // tomorrow, shown or not.
    timer_.armAt(now < todaysMoment ? todaysMoment : QDateTime(today.addDays(1), settings_.reminderTime()));
}
