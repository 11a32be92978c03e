#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <optional>

// Tells when the errand file changes under the program: another copy's save, or a sync tool bringing
// another machine's version. Both replace the file by a rename, which ends a watch on the file
// itself, so the folder is watched as well. A burst of events (a save's temporary file, its rename)
// is reported once, a moment after it settles. A change this program made itself, the file as its own
// last save left it, is not reported. The folder's other changes (a conflict copy appearing) are
// reported as folderChanged.
class ErrandFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit ErrandFileWatcher(const QString &path, QObject *parent = nullptr);

    // After a save of this program's: the file as it is now is its own, not news.
    void noteOwnSave();

signals:
    void changedElsewhere();
    void folderChanged();

private:
    // What tells one version of the file from another without reading it.
    struct Version {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Version &) const = default;
    };
    std::optional<Version> currentVersion() const;
    void settle();

    QString path_;
    QFileSystemWatcher watcher_;
    QTimer settling_;
    std::optional<Version> known_;
};
