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
//
// A copy already running does not see another's change of value(): QSettings reads the file again
// only when its size or the millisecond of its last change differ from what it read. What several
// running copies must agree on at once (that today's reminder was shown) is a shared value instead:
// kept apart in a small file beside the settings file (hibinowa.conf -> hibinowa.shared, one
// "key=value" line each), read from the file every time and changed under a lock on it (flock).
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
    // Forgets `key`, and every key under it when it names a group ("Group" removes "Group/…").
    void remove(const QString &key);

    // A shared value as the file holds it now; the settings' own value of the key where the shared
    // file has none (as earlier versions kept it there), else empty. Values are one line each.
    QString sharedValue(const QString &key) const;
    void setSharedValue(const QString &key, const QString &value);
    // Sets a shared value unless it is `value` already, and says whether it set it. The look and the
    // change are one step under the lock, so of several copies claiming the same value at once, one
    // is told true. Where the shared file cannot be written (a read-only folder), the copies cannot
    // agree: the settings' own value stands in, as this copy last read it.
    bool claimSharedValue(const QString &key, const QString &value);

private:
    std::unique_ptr<QSettings> settings_; // null while the choices are kept in memory
    QVariantMap choicesInMemory_;
    QString sharedPath_; // empty while the choices are kept in memory
};
