// Another program rewrites the errand file in place while the program saves a day. No lock holds such
// a program back, and the kernel stamps the file's times when its write begins, not when it ends. This
// counts how often a save still builds on a torn read: the file it leaves is neither of the other
// program's versions nor one of them with the saved day. Prints; asserts nothing.
//
// - In a loop: the other program's rewrites alternate between two versions of the same size, and it
//   writes each either after truncating the file (in 64 KiB parts) or over the old bytes without
//   truncating (in 4 KiB parts, 64 KiB parts or one write()), with a pause of 0, 1 or 5 ms before the
//   next. A save that keeps meeting a fresh write is refused.
// - Once, slowly: the other program writes one new version of the same size over the old one, its
//   bytes arriving over 10 or 50 ms, while the save starts at a different point of that write in each
//   trial: in one write() whose source pages come in one by one as from a slow mapped file (served
//   through userfaultfd, which takes the superuser or vm.unprivileged_userfaultfd), or in 64 KiB writes
//   with pauses between them. In a folder on the disk, where a save's flushes take about as long as
//   such a write, and in one in memory (/dev/shm), where a save takes far less. Target: no torn save.

#include "errand_file/errand_file.h"
#include "errand_file/internal/read_buffer.h"
#include "foundation/app_error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int loopTrials = 60;
constexpr int slowTrials = 110;

struct Rewriter {
    const char *name;
    bool truncates;
    qsizetype partSize; // 0: the whole version in one write()
};

QByteArray tenYears(const QString &errand)
{
    QString text;
    const QDate first(2016, 1, 1);
    for (int day = 0; day < 3653; ++day)
        text += QStringLiteral("[%1]\r\nYouzi=%2日目：%3、買い物、郵便局へ行く、打ち合わせ、誕生日\r\n")
                    .arg(first.addDays(day).toString(QStringLiteral("yyyyMMdd")))
                    .arg(day)
                    .arg(errand);
    return text.toUtf8();
}

void rewriteInPlace(const Rewriter &rewriter, const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (rewriter.truncates ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return;
    const qsizetype partSize = rewriter.partSize > 0 ? rewriter.partSize : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += partSize) {
        if (::write(fd, bytes.constData() + at, size_t(qMin(partSize, bytes.size() - at))) < 0)
            break;
    }
    ::close(fd);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a measurement works on: the errand file in a folder of its own, the two versions another
// program writes over it (the same size: "歯医者" and "眼科医" take the same bytes), and the day this
// program saves meanwhile.
struct TornReadTrials {
    explicit TornReadTrials(const QString &folderTemplate = QString())
        : folder(folderTemplate.isEmpty() ? QTemporaryDir() : QTemporaryDir(folderTemplate))
    {
    }

    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.INI"));
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray versions[2] = {tenYears(QStringLiteral("歯医者")), tenYears(QStringLiteral("眼科医"))};
    const QByteArray day = QStringLiteral("[20991231]\r\nYouzi=保存した用事\r\n").toUtf8();
    ReadBuffer buffer;
};

void measure(const Rewriter &rewriter, int pauseMicroseconds)
{
    TornReadTrials trials;
    const QString &path = trials.path;
    const QByteArray &nativePath = trials.nativePath;
    const auto &versions = trials.versions;
    const QByteArray &day = trials.day;
    ReadBuffer &buffer = trials.buffer;

    int torn = 0;
    int refused = 0;
    int otherWon = 0;
    for (int trial = 0; trial < loopTrials; ++trial) {
        rewriteInPlace({"", true, 0}, nativePath, versions[0]);
        std::atomic<bool> stop = false;
        std::thread other([&] {
            for (int round = 1; !stop; ++round) {
                rewriteInPlace(rewriter, nativePath, versions[round % 2]);
                ::usleep(useconds_t(pauseMicroseconds));
            }
        });
        // Let the other program get going at a different point of its write in each trial.
        ::usleep(useconds_t(97 * (trial % 23)));
        bool wasRefused = false;
        try {
            ErrandFile(nativePath, buffer)
                .write(QStringLiteral("20991231"), QStringLiteral("Youzi"), QStringLiteral("保存した用事"));
        } catch (const AppError &) {
            wasRefused = true;
        }
        stop = true;
        other.join();
        const QByteArray result = fileBytes(path);
        const bool otherVersion = result == versions[0] || result == versions[1];
        if (!otherVersion && result != versions[0] + day && result != versions[1] + day)
            ++torn;
        else if (wasRefused)
            ++refused;
        else if (otherVersion)
            ++otherWon;
    }
    std::printf("  %-32s pause %4d us: torn saves %3d per %d trials (%4.1f %%); refused after starting over %3d; "
                "saved, then overwritten by the other program %3d\n",
                rewriter.name, pauseMicroseconds, torn, loopTrials, 100.0 * torn / loopTrials, refused, otherWon);
    std::fflush(stdout);
}

// The whole file replaced in one step, as a save does: the starting point of a trial, which no write
// is still changing.
void replaceWhole(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray temporary = path + ".new";
    rewriteInPlace({"", true, 0}, temporary, bytes);
    ::rename(temporary.constData(), path.constData());
}

// One write() of `bytes` over the file, from memory whose pages come in one by one over `duration`,
// each when its share of that time has passed: the kernel faults each source page in as it copies it,
// and this process serves the faults through userfaultfd. Returns why it cannot, or nothing.
std::optional<QString> writeWithSlowPages(const QByteArray &path, const QByteArray &bytes,
                                          std::chrono::milliseconds duration)
{
    const auto pageSize = size_t(::sysconf(_SC_PAGESIZE));
    const size_t length = (size_t(bytes.size()) + pageSize - 1) / pageSize * pageSize;
    const int faults = int(::syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
    if (faults < 0)
        return QStringLiteral("userfaultfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    uffdio_api api{};
    api.api = UFFD_API;
    void *const memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uffdio_register registration{};
    registration.range = {quintptr(memory), length};
    registration.mode = UFFDIO_REGISTER_MODE_MISSING;
    if (::ioctl(faults, UFFDIO_API, &api) != 0 || memory == MAP_FAILED ||
        ::ioctl(faults, UFFDIO_REGISTER, &registration) != 0) {
        ::close(faults);
        return QStringLiteral("userfaultfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    std::atomic<bool> written = false;
    const auto began = std::chrono::steady_clock::now();
    std::thread server([&] {
        QByteArray page(qsizetype(pageSize), '\0');
        while (!written) {
            pollfd ready{faults, POLLIN, 0};
            uffd_msg message{};
            if (::poll(&ready, 1, 10) <= 0 || ::read(faults, &message, sizeof message) != sizeof message ||
                message.event != UFFD_EVENT_PAGEFAULT)
                continue;
            const size_t offset = (message.arg.pagefault.address - quintptr(memory)) / pageSize * pageSize;
            std::this_thread::sleep_until(began + duration * double(offset) / double(length));
            page.fill('\0');
            std::memcpy(page.data(), bytes.constData() + offset, std::min(pageSize, size_t(bytes.size()) - offset));
            uffdio_copy copy{};
            copy.dst = quintptr(memory) + offset;
            copy.src = quintptr(page.constData());
            copy.len = pageSize;
            ::ioctl(faults, UFFDIO_COPY, &copy);
        }
    });
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t count = ::write(fd, memory, size_t(bytes.size()));
        ::close(fd);
    }
    written = true;
    server.join();
    ::munmap(memory, length);
    ::close(faults);
    return std::nullopt;
}

// The same over `duration` in 64 KiB writes with pauses between them.
std::optional<QString> writeInPartsWithPauses(const QByteArray &path, const QByteArray &bytes,
                                              std::chrono::milliseconds duration)
{
    constexpr qsizetype partSize = 64 * 1024;
    const qsizetype parts = (bytes.size() + partSize - 1) / partSize;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    for (qsizetype at = 0; fd >= 0 && at < bytes.size(); at += partSize) {
        if (::write(fd, bytes.constData() + at, size_t(qMin(partSize, bytes.size() - at))) < 0)
            break;
        std::this_thread::sleep_for(duration / parts);
    }
    if (fd >= 0)
        ::close(fd);
    return std::nullopt;
}

struct SlowWrite {
    const char *name;
    std::optional<QString> (*write)(const QByteArray &path, const QByteArray &bytes,
                                    std::chrono::milliseconds duration);
};

void measureSlowWrite(const SlowWrite &slowWrite, std::chrono::milliseconds duration, const char *where,
                      const QString &folderTemplate)
{
    TornReadTrials trials(folderTemplate);
    const QString &path = trials.path;
    const QByteArray &nativePath = trials.nativePath;
    const auto &versions = trials.versions;
    const QByteArray &day = trials.day;
    ReadBuffer &buffer = trials.buffer;

    int torn = 0;
    int landed = 0;
    int refused = 0;
    for (int trial = 0; trial < slowTrials; ++trial) {
        replaceWhole(nativePath, versions[0]);
        std::optional<QString> unavailable;
        std::thread other([&] { unavailable = slowWrite.write(nativePath, versions[1], duration); });
        // The save starts at a different point of the other program's write in each trial, from its
        // beginning to just after its end.
        std::this_thread::sleep_for(duration * (trial % 11) / 10);
        bool wasRefused = false;
        try {
            ErrandFile(nativePath, buffer)
                .write(QStringLiteral("20991231"), QStringLiteral("Youzi"), QStringLiteral("保存した用事"));
        } catch (const AppError &) {
            wasRefused = true;
        }
        other.join();
        if (unavailable) {
            std::printf("  %-28s over %2d ms, %-6s not measured: %s\n", slowWrite.name, int(duration.count()), where,
                        qPrintable(*unavailable));
            return;
        }
        const QByteArray result = fileBytes(path);
        const bool whole = result == versions[0] || result == versions[1] || result == versions[0] + day ||
                           result == versions[1] + day;
        torn += whole ? 0 : 1;
        refused += wasRefused ? 1 : 0;
        landed += wasRefused ? 0 : 1;
    }
    std::printf("  %-28s over %2d ms, %-6s torn saves %3d per %d trials; of the %3d saves that landed, %3d torn; "
                "refused %3d; target no torn save %s\n",
                slowWrite.name, int(duration.count()), where, torn, slowTrials, landed, torn, refused,
                torn == 0 ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace

int main()
{
    std::printf("Saves against a program that rewrites the file (10 years, 1.1 MB) in place in a loop:\n");
    const Rewriter rewriters[] = {
        {"truncating, 64 KiB parts", true, 64 * 1024},
        {"not truncating, 4 KiB parts", false, 4 * 1024},
        {"not truncating, 64 KiB parts", false, 64 * 1024},
        {"not truncating, one write()", false, 0},
    };
    for (const Rewriter &rewriter : rewriters) {
        for (const int pause : {0, 1000, 5000})
            measure(rewriter, pause);
    }
    std::printf("Saves while another program writes one new version of the same size over the file, slowly:\n");
    const SlowWrite slowWrites[] = {
        {"one write(), slow pages", writeWithSlowPages},
        {"64 KiB writes with pauses", writeInPartsWithPauses},
    };
    const QString onDisk = QDir::tempPath() + QStringLiteral("/bench_torn_read-XXXXXX");
    const QString inMemory = QStringLiteral("/dev/shm/bench_torn_read-XXXXXX");
    for (const SlowWrite &slowWrite : slowWrites) {
        for (const auto duration : {10ms, 50ms}) {
            measureSlowWrite(slowWrite, duration, "disk", onDisk);
            if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
                measureSlowWrite(slowWrite, duration, "memory", inMemory);
        }
    }
    return 0;
}
