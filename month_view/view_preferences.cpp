/*
 * Keeps two display choices as booleans in the user's settings, with no copy held here, so each
 * getter asks the settings again.
 */
#include "month_view/view_preferences.h"

#include "foundation/user_settings.h"

namespace {

// Getter and setter share the key; with a new name, a stored false would read as the default,
// true.
constexpr auto showRokuyoKey = u"MonthView/ShowRokuyo";
constexpr auto showErrandTextKey = u"MonthView/ShowErrandText";

} // namespace

bool ViewPreferences::showsRokuyo() const
{
    return settings_.value(QString::fromUtf16(showRokuyoKey), true).toBool();
}

void ViewPreferences::setShowsRokuyo(bool shown)
{
    settings_.setValue(QString::fromUtf16(showRokuyoKey), shown);
}

bool ViewPreferences::showsErrandText() const
{
    return settings_.value(QString::fromUtf16(showErrandTextKey), true).toBool();
}

void ViewPreferences::setShowsErrandText(bool shown)
{
    settings_.setValue(QString::fromUtf16(showErrandTextKey), shown);
}
