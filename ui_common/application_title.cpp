/*
 * Derives a title from an executable's path by string operations alone.
 */
#include "ui_common/application_title.h"

#include <QCoreApplication>

QString applicationTitleOf(const QString &executablePath)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole path.
    QString name = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    return applicationTitleOf(QCoreApplication::applicationFilePath());
}
