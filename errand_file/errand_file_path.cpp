/*
 * Follows the kernel's link to the running executable and derives from it, by searching the raw
 * bytes for the last slash and dot, the path of the INI file beside it.
 */
#include "errand_file/errand_file_path.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the kernel appends to /proc/self/exe when the file it started is gone.
constexpr QByteArrayView deletedMark = " (deleted)";

} // namespace

std::optional<QByteArray> executablePath()
{
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), size_t(path.size()));
    // A path as long as the room may have been cut short.
    if (length <= 0 || length >= path.size() || path.front() != '/')
        return std::nullopt;
    // readlink adds no terminating zero; cutting the array to the returned length puts one there,
    // and stat below needs it.
    path.truncate(length);
    struct stat status;
    // The mark is cut off only when nothing can be found under the full name, so a program really
    // called "cal (deleted)" keeps its name.
    if (path.endsWith(deletedMark) && ::stat(path.constData(), &status) != 0)
        path.chop(deletedMark.size());
    return path;
}

QByteArray errandFilePathFor(const QByteArray &executablePath)
{
    const qsizetype nameStart = executablePath.lastIndexOf('/') + 1;
    const qsizetype dot = executablePath.lastIndexOf('.');
    // In "/opt/v1.2/cal" the dot at 7 lies before the name at 10, so it belongs to a folder and
    // the whole path gets ".INI".
    const QByteArray stem = dot >= nameStart ? executablePath.left(dot) : executablePath;
    return stem + ".INI";
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

std::optional<QByteArray> errandFilePath()
{
    const std::optional<QByteArray> executable = executablePath();
    if (!executable)
        return std::nullopt;
    return errandFilePathFor(*executable);
}
