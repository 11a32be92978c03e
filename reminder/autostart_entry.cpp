#include "reminder/autostart_entry.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

QString AutostartEntry::userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::path() const
{
    return configFolder_ + QStringLiteral("/autostart/hibinowa.desktop");
}

QString AutostartEntry::execLine(const QString &executablePath)
{
    QString quoted;
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + QStringLiteral("\" --tray");
}

bool AutostartEntry::write(const QString &executablePath) const
{
    if (!QDir().mkpath(configFolder_ + QStringLiteral("/autostart")))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Hibinowa\n"
                                         "Name[ja]=ヒビノワ\n"
                                         "Comment=Shows today's errand as a reminder\n"
                                         "Comment[ja]=今日の用事をお知らせします\n"
                                         "Exec=%1\n"
                                         "Icon=hibinowa\n"
                                         "Terminal=false\n")
                              .arg(execLine(executablePath));
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}

bool AutostartEntry::remove() const
{
    return QFile::remove(path()) || !QFile::exists(path());
}
