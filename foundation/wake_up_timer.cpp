/*
 * Waits on a Linux timerfd whose expiry a socket notifier brings into the event loop, and falls
 * back to a QTimer when the descriptor cannot be made or set. Both paths check armedFor_ before
 * fired(), so a disarmed wait stays silent. clockChanged() re-arms nothing: the receiver has to
 * call armAt() again.
 */
#include "foundation/wake_up_timer.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

WakeUpTimer::WakeUpTimer(QObject *parent) : QObject(parent)
{
#if defined(Q_OS_LINUX)
    timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &WakeUpTimer::onTimerReadable);
    }
#endif
    // The zone file is replaced rather than written, so its folder is watched too.
    auto *zoneWatcher = new QFileSystemWatcher(this);
    zoneWatcher->addPath(QStringLiteral("/etc/localtime"));
    zoneWatcher->addPath(QStringLiteral("/etc"));
    const auto zoneMayHaveChanged = [this, zoneWatcher](const QString &) {
        // The watcher drops a file that was removed or replaced, so the path is added again.
        if (!zoneWatcher->files().contains(QStringLiteral("/etc/localtime")))
            zoneWatcher->addPath(QStringLiteral("/etc/localtime"));
        // Other changes in /etc arrive here too, so clockChanged() does not prove that the zone
        // moved.
        if (armedFor_.isValid())
            emit clockChanged();
    };
    connect(zoneWatcher, &QFileSystemWatcher::fileChanged, this, zoneMayHaveChanged);
    connect(zoneWatcher, &QFileSystemWatcher::directoryChanged, this, zoneMayHaveChanged);
}

WakeUpTimer::~WakeUpTimer()
{
#if defined(Q_OS_LINUX)
    if (timerFd_ >= 0)
        ::close(timerFd_);
#endif
}

void WakeUpTimer::armAt(const QDateTime &moment)
{
    armedFor_ = moment;
#if defined(Q_OS_LINUX)
    if (timerFd_ >= 0) {
        // An all-zero time would disarm the timer instead of firing it, hence at least 1 ms.
        const qint64 msecs = std::max<qint64>(moment.toMSecsSinceEpoch(), 1);
        itimerspec when{};
        when.it_value.tv_sec = msecs / 1000;
        when.it_value.tv_nsec = long(msecs % 1000) * 1'000'000;
        if (timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0)
            return;
    }
#endif
    // Without a real-time timer: a plain one, which may come late after the machine slept.
    QTimer::singleShot(std::max<qint64>(QDateTime::currentDateTime().msecsTo(moment), 0), this, [this, moment] {
        // The single shot is not cancelled by a later armAt() or disarm(), so it checks that its
        // moment is still the armed one.
        if (armedFor_ == moment)
            emit fired();
    });
}

void WakeUpTimer::disarm()
{
    armedFor_ = QDateTime();
#if defined(Q_OS_LINUX)
    if (timerFd_ >= 0) {
        const itimerspec never{};
        timerfd_settime(timerFd_, 0, &never, nullptr);
    }
#endif
}

void WakeUpTimer::onTimerReadable()
{
#if defined(Q_OS_LINUX)
    quint64 expirations = 0;
    const ssize_t got = ::read(timerFd_, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        emit clockChanged();
        return;
    }
    if (got == sizeof expirations && armedFor_.isValid()) {
        // Cleared before the signal: a receiver may call armAt() from fired(), and clearing
        // afterwards would erase the new moment.
        armedFor_ = QDateTime();
        emit fired();
    }
#endif
}
