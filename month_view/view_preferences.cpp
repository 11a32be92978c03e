#include "month_view/view_preferences.h"

#include <QSettings>

namespace {

constexpr auto showRokuyoKey = u"MonthView/ShowRokuyo";

} // namespace

ViewPreferences::ViewPreferences()
    : settings_(std::make_unique<QSettings>(QStringLiteral("hibinowa"), QStringLiteral("hibinowa")))
{
}

ViewPreferences::ViewPreferences(const QString &path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

ViewPreferences::~ViewPreferences() = default;

bool ViewPreferences::showsRokuyo() const
{
    return settings_->value(QString::fromUtf16(showRokuyoKey), true).toBool();
}

void ViewPreferences::setShowsRokuyo(bool shown)
{
    settings_->setValue(QString::fromUtf16(showRokuyoKey), shown);
    settings_->sync();
}
