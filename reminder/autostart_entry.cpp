/*
 * Writes and removes the desktop entry that starts the program at login. The executable's path
 * arrives as raw bytes and passes refusalFor() before anything touches the disk; execLine() then
 * escapes it and write() puts it into the entry's text. Both go through the same check, which is
 * why write() can dereference execLine()'s result once its own check has passed.
 */
#include "reminder/autostart_entry.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// The path as text, when it is valid UTF-8 without a control character or a line or paragraph
// separator.
std::optional<QString> writablePath(const QByteArray &executablePath)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // back for a next call. The decoding runs on conversion to QString, so hasError() means
    // something only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder(executablePath);
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : path) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    return path;
}

} // namespace

QString AutostartEntry::userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::path() const
{
    return configFolder_ + QStringLiteral("/autostart/hibinowa.desktop");
}

std::optional<AutostartEntry::Refusal> AutostartEntry::refusalFor(const QByteArray &executablePath)
{
    // A relative path would be looked for in $PATH at login, where another program may answer to it.
    if (!executablePath.startsWith('/'))
        return Refusal::UnknownExecutable;
    if (!writablePath(executablePath))
        return Refusal::UnwritableExecutablePath;
    return std::nullopt;
}

std::optional<QString> AutostartEntry::execLine(const QByteArray &executablePath)
{
    if (refusalFor(executablePath))
        return std::nullopt;
    const QString path = *writablePath(executablePath);
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Must follow the loop, so that the backslashes added there are doubled too: $ becomes \$ and
    // then \\$, while one backslash in the path ends up as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + QStringLiteral("\" --tray");
}

std::optional<AutostartEntry::Refusal> AutostartEntry::write(const QByteArray &executablePath) const
{
    if (const std::optional<Refusal> refusal = refusalFor(executablePath))
        return refusal;
    if (!QDir().mkpath(configFolder_ + QStringLiteral("/autostart")))
        return Refusal::Unwritable;
    // The path goes in through a single arg() call, whose inserted text is not scanned again, so a
    // %1 within a folder name cannot be taken for a placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Hibinowa\n"
                                         "Name[ja]=ヒビノワ\n"
                                         "Comment=Shows today's errand as a reminder\n"
                                         "Comment[ja]=今日の用事をお知らせします\n"
                                         "Exec=%1\n"
                                         "Icon=hibinowa\n"
                                         "Terminal=false\n")
                              .arg(*execLine(executablePath));
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return Refusal::Unwritable;
    file.write(entry.toUtf8());
    // QSaveFile writes to a temporary file and replaces the entry only here. A failed write() also
    // makes commit() return false, so its own result needs no check, and an earlier entry stays
    // whole.
    if (!file.commit())
        return Refusal::Unwritable;
    return std::nullopt;
}

bool AutostartEntry::remove() const
{
    // QFile::remove() returns false for a file that does not exist; the second test turns that
    // case into success.
    return QFile::remove(path()) || !QFile::exists(path());
}
