#pragma once

// What a save must carry over from a file to its new version, shown as text for comparing: the
// permission bits, owner and group, the access ACL and the "user." extended attributes. And the
// setting of them for a test, which skips where the file system lacks ACLs or user attributes.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>
#include <sys/xattr.h>

inline QByteArray fileAttributes(const QByteArray &path)
{
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return "missing";
    QByteArray shown = "mode " + QByteArray::number(status.st_mode & 07777, 8) + ", owner " +
                       QByteArray::number(status.st_uid) + ':' + QByteArray::number(status.st_gid);
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    QList<QByteArray> kept;
    for (const QByteArray &name : names.first(qMax<ssize_t>(size, 0)).split('\0')) {
        if (name == "system.posix_acl_access" || name.startsWith("user."))
            kept.append(name);
    }
    std::sort(kept.begin(), kept.end());
    for (const QByteArray &name : kept) {
        QByteArray value(65536, '\0');
        const ssize_t length = ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        shown += ", " + name + '=' + value.first(qMax<ssize_t>(length, 0)).toHex();
    }
    return shown;
}

// The attributes a row of a test asks for. Empty `acl` (setfacl's -m text) and `userAttribute`
// ("user.name=value") mean none. Returns why it cannot be done here, or an empty string.
inline QString setFileAttributes(const QByteArray &path, int mode, int owner, const QString &acl,
                                 const QByteArray &userAttribute)
{
    if (owner >= 0 && ::chown(path.constData(), uid_t(owner), gid_t(owner)) != 0)
        return QStringLiteral("cannot give the file to another user (the tests run as an ordinary user)");
    if (::chmod(path.constData(), mode_t(mode)) != 0)
        return QStringLiteral("cannot change the file's mode");
    if (!acl.isEmpty()) {
        QProcess setfacl;
        setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), acl, QFile::decodeName(path)});
        if (!setfacl.waitForFinished(30'000) || setfacl.exitStatus() != QProcess::NormalExit || setfacl.exitCode() != 0)
            return QStringLiteral("setfacl (Debian package acl) is missing, or this file system has no ACLs");
    }
    if (!userAttribute.isEmpty()) {
        const qsizetype equals = userAttribute.indexOf('=');
        const QByteArray name = userAttribute.left(equals);
        const QByteArray value = userAttribute.mid(equals + 1);
        if (::setxattr(path.constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return QStringLiteral("this file system has no user extended attributes");
    }
    return QString();
}
