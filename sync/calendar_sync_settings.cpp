/*
 * Reads and writes one calendar account as four text values in the user's settings. Both
 * directions ask isSet(), so an account that fails it is neither stored nor returned.
 */
#include "sync/calendar_sync_settings.h"

#include "foundation/user_settings.h"

namespace {

// The four keys must begin with this name: forget() removes by group, and a key outside it would
// stay behind.
constexpr auto group = "CalendarSync";
constexpr auto serverKey = "CalendarSync/server";
constexpr auto userKey = "CalendarSync/user";
constexpr auto calendarKey = "CalendarSync/calendar";
constexpr auto calendarNameKey = "CalendarSync/calendarName";

} // namespace

std::optional<CalendarServerAccount> CalendarSyncSettings::load() const
{
    CalendarServerAccount account{
        settings_.value(serverKey).toString(),
        settings_.value(userKey).toString(),
        QUrl(settings_.value(calendarKey).toString(), QUrl::StrictMode),
        settings_.value(calendarNameKey).toString(),
    };
    if (!account.isSet())
        return std::nullopt;
    return account;
}

void CalendarSyncSettings::save(const CalendarServerAccount &account)
{
    // Clearing comes before the check, so saving an account that is not set still erases the
    // earlier one.
    forget();
    if (!account.isSet())
        return;
    settings_.setValue(serverKey, account.serverAddress);
    settings_.setValue(userKey, account.user);
    // Kept encoded, so that the URL read back is the one the server gave, byte for byte.
    settings_.setValue(calendarKey, QString::fromUtf8(account.calendar.toEncoded()));
    settings_.setValue(calendarNameKey, account.calendarName);
}

void CalendarSyncSettings::forget()
{
    settings_.remove(group);
}
