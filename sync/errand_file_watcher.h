#pragma once

#include "errand_file/file_descriptor.h"
#include "errand_file/file_snapshot.h"
#include "sync/internal/event_settling.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <optional>

class QSocketNotifier;

// Tells when the errand file changes under the program: another copy's save, or a sync tool bringing
// another machine's version. Both replace the file by a rename, which would end a watch on the file
// itself, so its folder is watched, which hears of its files' changes too. A burst of the file's events
// (a save's rename, a rewrite's writes) is reported once, a moment after it settles, and within half a
// second of its first event however long it goes on; the folder's other files (a log written every
// moment, a sync tool's index) never hold it back. A change this program made itself, the file as its
// own last save left it, is not reported. The folder's changes (a conflict copy appearing) are reported
// as folderChanged, at least once a second while they go on, and never while a change of the file
// itself is still to be judged. The file is followed where its path leads: into a new folder of the
// same name that replaced its folder, and to the file that it points to when it is a symbolic link,
// whose own folder is watched for it. The path stays the system's bytes, so a folder whose name is
// not UTF-8 is watched as well as any.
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
    // Watches the folders that the path leads through now, and no others.
    void watchWhereThePathLeads();
    void readEvents();
    void judgeTheFile();
    void reportTheFolder();

    QByteArray path_;
    FileDescriptor inotify_;
    QSocketNotifier *events_{};
    // Each watched folder's names that stand for the errand file: the file's own name, the name a link
    // points to, the folder's name in its parent.
    QHash<int, QSet<QByteArray>> errandNames_;
    // The watch on the errand file's folder, whose other names are the folder's changes.
    int folderWatch_ = -1;
    EventSettling fileSettling_;
    EventSettling folderSettling_;
    std::optional<FileVersion> known_;
};
