#include "sync/errand_file_watcher.h"

#include "errand_file/errand_file_path.h"

#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

ErrandFileWatcher::ErrandFileWatcher(const QString &path, QObject *parent)
    : ErrandFileWatcher(QFile::encodeName(path), parent)
{
}

ErrandFileWatcher::ErrandFileWatcher(const QByteArray &path, QObject *parent)
    : QObject(parent), path_(path), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), known_(currentVersion())
{
    settling_.setSingleShot(true);
    settling_.setInterval(150);
    connect(&settling_, &QTimer::timeout, this, &ErrandFileWatcher::settle);
    // Without a watch (no inotify, or a folder it may not watch) nothing is reported, and the
    // program shows what it reads at each rendering, as before any change.
    if (inotify_.fd() < 0)
        return;
    constexpr uint32_t changes =
        IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
    if (::inotify_add_watch(inotify_.fd(), folderOf(path_).constData(), changes) < 0)
        return;
    events_ = new QSocketNotifier(inotify_.fd(), QSocketNotifier::Read, this);
    connect(events_, &QSocketNotifier::activated, this, &ErrandFileWatcher::readEvents);
}

void ErrandFileWatcher::noteOwnSave()
{
    known_ = currentVersion();
}

std::optional<FileVersion> ErrandFileWatcher::currentVersion() const
{
    struct stat status {};
    if (::stat(path_.constData(), &status) != 0)
        return std::nullopt;
    return FileVersion::of(status);
}

void ErrandFileWatcher::readEvents()
{
    // Which file an event names does not matter: any change in the folder is settled, then judged.
    alignas(inotify_event) std::array<char, 4096> events;
    while (::read(inotify_.fd(), events.data(), events.size()) > 0 || errno == EINTR) {
    }
    settling_.start();
}

void ErrandFileWatcher::settle()
{
    emit folderChanged();
    const std::optional<FileVersion> now = currentVersion();
    if (now == known_)
        return;
    known_ = now;
    emit changedElsewhere();
}
