#include "sync/errand_file_watcher.h"

#include "errand_file/errand_file_path.h"

#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What a file's folder is watched for: the file written, replaced, removed; and the folder itself
// moved or removed, which leaves the watch on a folder the path no longer names.
constexpr uint32_t fileChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// What the folder's parent is watched for: a folder of that name coming or going.
constexpr uint32_t entryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Events that say a watch no longer hears what it heard.
constexpr uint32_t watchEnds = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// Where a symbolic link points, as a path from the link's folder when it is relative; nullopt when
// `path` is no link.
std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return target.startsWith('/') ? target : folderOf(path) + '/' + target;
}

} // namespace

ErrandFileWatcher::ErrandFileWatcher(const QString &path, QObject *parent)
    : ErrandFileWatcher(QFile::encodeName(path), parent)
{
}

ErrandFileWatcher::ErrandFileWatcher(const QByteArray &path, QObject *parent)
    : QObject(parent), path_(path), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), fileSettling_(150ms, 500ms),
      folderSettling_(150ms, 1000ms), known_(currentVersion())
{
    connect(&fileSettling_, &EventSettling::settled, this, &ErrandFileWatcher::judgeTheFile);
    connect(&folderSettling_, &EventSettling::settled, this, &ErrandFileWatcher::reportTheFolder);
    // Without inotify nothing is reported, and the program shows what it reads at each rendering, as
    // before any change.
    if (inotify_.fd() < 0)
        return;
    events_ = new QSocketNotifier(inotify_.fd(), QSocketNotifier::Read, this);
    connect(events_, &QSocketNotifier::activated, this, &ErrandFileWatcher::readEvents);
    watchWhereThePathLeads();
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

void ErrandFileWatcher::watchWhereThePathLeads()
{
    QHash<int, QSet<QByteArray>> names;
    const auto watch = [&](const QByteArray &folder, const QByteArray &name, uint32_t changes) {
        // A folder already watched keeps its watch, with these changes added to those it hears.
        const int watched = ::inotify_add_watch(inotify_.fd(), folder.constData(), changes | IN_MASK_ADD);
        if (watched >= 0)
            names[watched].insert(name);
        return watched;
    };
    const QByteArray folder = folderOf(path_);
    // A folder that may not be watched (or is not there) is heard of when it comes, through its parent.
    const int folderWatch = watch(folder, fileNameOf(path_), fileChanges);
    if (folder != "/" && folder != ".")
        watch(folderOf(folder), fileNameOf(folder), entryChanges);
    // Each link on the way to the file: what it points to changes in the folder it points into. The
    // kernel follows no more than 40 links.
    QByteArray link = path_;
    for (int hop = 0; hop < 40; ++hop) {
        const std::optional<QByteArray> target = linkTarget(link);
        if (!target)
            break;
        watch(folderOf(*target), fileNameOf(*target), fileChanges);
        link = *target;
    }
    for (auto watched = errandNames_.cbegin(); watched != errandNames_.cend(); ++watched)
        if (!names.contains(watched.key()))
            ::inotify_rm_watch(inotify_.fd(), watched.key());
    errandNames_ = std::move(names);
    folderWatch_ = folderWatch;
}

void ErrandFileWatcher::readEvents()
{
    bool fileEvent = false;
    bool folderEvent = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t length = ::read(inotify_.fd(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char *name = buffer.data() + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: anything may have changed.
                fileEvent = folderEvent = true;
                continue;
            }
            const auto watched = errandNames_.constFind(event.wd);
            if (watched == errandNames_.cend())
                continue; // a watch given up
            if (event.mask & watchEnds)
                fileEvent = true; // the path may lead elsewhere now
            else if (watched->contains(QByteArray(name, qsizetype(::strnlen(name, event.len)))))
                fileEvent = true;
            else if (event.wd == folderWatch_)
                folderEvent = true;
        }
    }
    if (fileEvent)
        fileSettling_.note();
    if (folderEvent)
        folderSettling_.note();
}

void ErrandFileWatcher::judgeTheFile()
{
    // First follow a folder replaced or a link turned elsewhere; a change made after this is heard.
    watchWhereThePathLeads();
    emit folderChanged();
    const std::optional<FileVersion> now = currentVersion();
    if (now == known_)
        return;
    known_ = now;
    emit changedElsewhere();
}

void ErrandFileWatcher::reportTheFolder()
{
    // The file's change comes first, with the folder's.
    if (fileSettling_.isPending())
        return;
    emit folderChanged();
}
