#include "foundation/user_settings.h"

#include <QSettings>

UserSettings::UserSettings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("hibinowa"), QStringLiteral("hibinowa")))
{
}

UserSettings::UserSettings(const QString &path) : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

UserSettings::~UserSettings() = default;

QVariant UserSettings::value(const QString &key, const QVariant &fallback) const
{
    return settings_->value(key, fallback);
}

void UserSettings::setValue(const QString &key, const QVariant &value)
{
    settings_->setValue(key, value);
    settings_->sync();
}
