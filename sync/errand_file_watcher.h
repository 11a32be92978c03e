#pragma once

#include "errand_file/file_descriptor.h"
#include "errand_file/file_snapshot.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <optional>

class QSocketNotifier;

// Tells when the errand file changes under the program: another copy's save, or a sync tool bringing
// another machine's version. Both replace the file by a rename, which would end a watch on the file
// itself, so its folder is watched, which hears of its files' changes too. A burst of events (a save's
// temporary file, its rename) is reported once, a moment after it settles. A change this program made
// itself, the file as its own last save left it, is not reported. The folder's other changes (a
// conflict copy appearing) are reported as folderChanged. The path stays the system's bytes, so a
// folder whose name is not UTF-8 is watched as well as any.
class ErrandFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit ErrandFileWatcher(const QByteArray &path, QObject *parent = nullptr);
    // For paths that are valid UTF-8.
    explicit ErrandFileWatcher(const QString &path, QObject *parent = nullptr);

    // After a save of this program's: the file as it is now is its own, not news.
    void noteOwnSave();

signals:
    void changedElsewhere();
    void folderChanged();

private:
    // nullopt while there is no file.
    std::optional<FileVersion> currentVersion() const;
    void readEvents();
    void settle();

    QByteArray path_;
    FileDescriptor inotify_;
    QSocketNotifier *events_{};
    QTimer settling_;
    std::optional<FileVersion> known_;
};
