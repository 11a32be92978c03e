/*
 * Folder and file events restart one timer; when it runs out, the file's stat data is compared
 * with the last known version to decide whether there is news. For an own save to go unreported,
 * noteOwnSave must run after the save and before the timer ends.
 */
#include "errand_file/errand_file_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

ErrandFileWatcher::ErrandFileWatcher(const QString &path, QObject *parent)
    : QObject(parent), path_(path), known_(currentVersion())
{
    // A start while the timer runs begins the wait anew: events at 0 and 100 ms give one settle at
    // 250 ms.
    settling_.setSingleShot(true);
    settling_.setInterval(150);
    connect(&settling_, &QTimer::timeout, this, &ErrandFileWatcher::settle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settling_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settling_, qOverload<>(&QTimer::start));
    watcher_.addPath(QFileInfo(path_).absolutePath());
    if (QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

void ErrandFileWatcher::noteOwnSave()
{
    known_ = currentVersion();
}

std::optional<ErrandFileWatcher::Version> ErrandFileWatcher::currentVersion() const
{
    struct stat status {};
    // No file is a version too (nullopt), so a file that vanishes or appears counts as changed.
    if (::stat(QFile::encodeName(path_).constData(), &status) != 0)
        return std::nullopt;
    return Version{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                   qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                   qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

void ErrandFileWatcher::settle()
{
    // A renamed-in file is a new one to watch.
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        watcher_.addPath(path_);
    emit folderChanged();
    const std::optional<Version> now = currentVersion();
    if (now == known_)
        return;
    // Stored before the signal, so that a slot calling noteOwnSave does not have its newer version
    // overwritten afterwards.
    known_ = now;
    emit changedElsewhere();
}
