#pragma once

#include "sync/calendar_server_account.h"

#include <optional>

class UserSettings;

// What the calendar server sync keeps in the user's settings, under a group of its own ("CalendarSync"):
// the server's address as typed, the user name, the calendar's URL and its display name. The password
// is never written here.
class CalendarSyncSettings {
public:
    // `settings` must outlive this object.
    explicit CalendarSyncSettings(UserSettings &settings) : settings_(settings) {}

    // The account kept, or nullopt while sync is off (no calendar kept, or one that is no URL).
    std::optional<CalendarServerAccount> load() const;
    // Keeps `account` in place of whatever was kept; an account without a calendar is forget().
    void save(const CalendarServerAccount &account);
    // 同期をやめる: the whole group goes, so that nothing of the server is left in the settings.
    void forget();

private:
    UserSettings &settings_;
};
