#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The user's own choices, kept per user in their configuration folder (never in the errand file,
// which holds errands only and may be shared by several copies of the program): one file, owned by
// one object for the program's life, which the display choices and the reminder's read and write
// through. Every change is written at once, so that a copy of the program started next reads it.
//
// A copy already running does not see another's change of value(): QSettings reads the file again
// only when its size or the millisecond of its last change differ from what it read. What several
// running copies must agree on at once (that today's reminder was shown) is a shared value instead:
// kept apart in a small file beside the settings file (hibinowa.conf -> hibinowa.shared, one
// "key=value" line each), read from the file every time and changed under a lock on it (flock).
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
    std::unique_ptr<QSettings> settings_;
    QString sharedPath_;
};
