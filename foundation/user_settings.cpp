#include "foundation/user_settings.h"

#include "foundation/internal/locked_file.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <optional>
#include <utility>

namespace {

QString sharedPathBeside(const QString &settingsPath)
{
    const QFileInfo settings(settingsPath);
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral(".shared"));
}

using SharedValues = QList<std::pair<QString, QString>>;

SharedValues parse(const QByteArray &bytes)
{
    SharedValues values;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.append({QString::fromUtf8(line.first(equals)), QString::fromUtf8(line.sliced(equals + 1))});
    }
    return values;
}

QByteArray serialize(const SharedValues &values)
{
    QByteArray bytes;
    for (const auto &[key, value] : values)
        bytes += key.toUtf8() + '=' + value.toUtf8() + '\n';
    return bytes;
}

std::optional<QString> find(const SharedValues &values, const QString &key)
{
    for (const auto &[name, value] : values)
        if (name == key)
            return value;
    return std::nullopt;
}

void replace(SharedValues &values, const QString &key, const QString &value)
{
    for (auto &[name, old] : values)
        if (name == key) {
            old = value;
            return;
        }
    values.append({key, value});
}

// A line break would end the line early and start a line of its own.
QString oneLine(const QString &value)
{
    QString line = value;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace

UserSettings::UserSettings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("hibinowa"), QStringLiteral("hibinowa"))),
      sharedPath_(sharedPathBeside(settings_->fileName()))
{
}

UserSettings::UserSettings(const QString &path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)), sharedPath_(sharedPathBeside(path))
{
}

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

QString UserSettings::sharedValue(const QString &key) const
{
    const LockedFile file(sharedPath_, LockedFile::Reading);
    const std::optional<QString> shared = file.isOpen() ? find(parse(file.bytes()), key) : std::nullopt;
    return shared ? *shared : settings_->value(key).toString();
}

void UserSettings::setSharedValue(const QString &key, const QString &value)
{
    LockedFile file(sharedPath_, LockedFile::Changing);
    if (!file.isOpen()) {
        setValue(key, oneLine(value));
        return;
    }
    SharedValues values = parse(file.bytes());
    replace(values, key, oneLine(value));
    file.replaceBytes(serialize(values));
}

bool UserSettings::claimSharedValue(const QString &key, const QString &value)
{
    const QString claimed = oneLine(value);
    LockedFile file(sharedPath_, LockedFile::Changing);
    if (!file.isOpen()) {
        if (settings_->value(key).toString() == claimed)
            return false;
        setValue(key, claimed);
        return true;
    }
    SharedValues values = parse(file.bytes());
    const std::optional<QString> shared = find(values, key);
    if ((shared ? *shared : settings_->value(key).toString()) == claimed)
        return false;
    replace(values, key, claimed);
    // Should the writing fail, other copies may claim it too; this one still goes ahead.
    file.replaceBytes(serialize(values));
    return true;
}
