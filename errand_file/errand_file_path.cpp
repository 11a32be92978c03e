#include "errand_file/errand_file_path.h"

#include <QCoreApplication>

QString errandFilePathFor(const QString &executablePath)
{
    const qsizetype nameStart = executablePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".INI");
}

QString errandFilePath()
{
    return errandFilePathFor(QCoreApplication::applicationFilePath());
}
