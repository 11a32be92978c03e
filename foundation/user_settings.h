#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The user's own choices, kept per user in their configuration folder (never in the errand file,
// which holds errands only and may be shared by several copies of the program): one file, owned by
// one object for the program's life, which the display choices and the reminder's read and write
// through. Every change is written at once, so that a copy of the program started next reads it.
class UserSettings {
public:
    // ~/.config/hibinowa/hibinowa.conf (QSettings with the organisation and application "hibinowa").
    UserSettings();
    // The INI file at `path`, for tests and benchmarks.
    explicit UserSettings(const QString &path);
    ~UserSettings();
    UserSettings(const UserSettings &) = delete;
    UserSettings &operator=(const UserSettings &) = delete;

    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

private:
    std::unique_ptr<QSettings> settings_;
};
