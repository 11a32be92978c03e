#include "foundation/user_settings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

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
    // Decided before QSettings is made: it reads its file as it is constructed.
    if (!holdsSomethingElse(path))
        settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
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
