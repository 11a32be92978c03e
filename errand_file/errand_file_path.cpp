#include "errand_file/errand_file_path.h"

#include <QCoreApplication>

namespace {

bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'/' || c == u'\\' || c == u':';
#else
    return c == u'/';
#endif
}

} // namespace

QString errandFilePathFor(const QString &executablePath)
{
    qsizetype nameStart = 0;
    for (qsizetype i = 0; i < executablePath.size(); ++i) {
        if (isPathSeparator(executablePath[i]))
            nameStart = i + 1;
    }
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".INI");
}

QString errandFilePath()
{
    return errandFilePathFor(QCoreApplication::applicationFilePath());
}
