#include "foundation/user_settings.h"

#include "foundation/internal/locked_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <optional>
#include <utility>

#include <sys/stat.h>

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

// Whether something other than a regular file is at `path`, following links: a FIFO, a socket, a
// device or a folder. A path where nothing is, or that cannot be looked at, is opened as QSettings
// opens any file, which then fails at once.
bool holdsSomethingElse(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

UserSettings::UserSettings() : UserSettings(userFilePath()) {}

UserSettings::UserSettings(const QString &path)
{
    // Decided before QSettings is made: it reads its file as it is constructed. Choices kept in
    // memory share nothing with other copies either.
    if (holdsSomethingElse(path))
        return;
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    sharedPath_ = sharedPathBeside(path);
}

UserSettings::~UserSettings() = default;

QString UserSettings::userFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/hibinowa/hibinowa.conf");
}

QVariant UserSettings::value(const QString &key, const QVariant &fallback) const
{
    if (!settings_)
        return choicesInMemory_.value(key, fallback);
    return settings_->value(key, fallback);
}

void UserSettings::setValue(const QString &key, const QVariant &value)
{
    if (!settings_) {
        choicesInMemory_.insert(key, value);
        return;
    }
    settings_->setValue(key, value);
    settings_->sync();
}

void UserSettings::remove(const QString &key)
{
    if (!settings_) {
        const QString group = key + u'/';
        choicesInMemory_.removeIf(
            [&](const auto &choice) { return choice.key() == key || choice.key().startsWith(group); });
        return;
    }
    settings_->remove(key);
    settings_->sync();
}

QString UserSettings::sharedValue(const QString &key) const
{
    const LockedFile file(sharedPath_, LockedFile::Reading);
    const std::optional<QString> shared = file.isOpen() ? find(parse(file.bytes()), key) : std::nullopt;
    return shared ? *shared : this->value(key).toString();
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
        if (this->value(key).toString() == claimed)
            return false;
        setValue(key, claimed);
        return true;
    }
    SharedValues values = parse(file.bytes());
    const std::optional<QString> shared = find(values, key);
    if ((shared ? *shared : this->value(key).toString()) == claimed)
        return false;
    replace(values, key, claimed);
    // Should the writing fail, other copies may claim it too; this one still goes ahead.
    file.replaceBytes(serialize(values));
    return true;
}
