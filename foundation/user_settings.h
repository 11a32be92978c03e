#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

// The user's own choices, kept per user in their configuration folder (never in the errand file,
// which holds errands only and may be shared by several copies of the program): one file, owned by
// one object for the program's life, which the display choices and the reminder's read and write
// through. Every change is written at once, so that a copy of the program started next reads it.
//
// Where the file's path holds something that is not a regular file (a FIFO, a folder, a device, or a
// link to one), the file is never opened: reading a FIFO would wait for a writer and hold the program
// back at start-up. The choices then start from their defaults and are kept for this run only.
class UserSettings {
public:
    // The user's file, userFilePath().
    UserSettings();
    // The INI file at `path`, for tests and benchmarks.
    explicit UserSettings(const QString &path);
    ~UserSettings();
    UserSettings(const UserSettings &) = delete;
    UserSettings &operator=(const UserSettings &) = delete;

    // ~/.config/hibinowa/hibinowa.conf ($XDG_CONFIG_HOME in place of ~/.config): where QSettings keeps
    // the choices of the organisation and application "hibinowa" on Linux, worked out without opening
    // anything.
    static QString userFilePath();

    // False where the path held something other than a regular file: the choices are not kept then.
    bool keptInFile() const { return settings_ != nullptr; }

    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

private:
    std::unique_ptr<QSettings> settings_; // null while the choices are kept in memory
    QVariantMap choicesInMemory_;
};
