#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The freedesktop autostart entry (`<config folder>/autostart/hibinowa.desktop`) that starts the
// program with the desktop, in the tray (`--tray`), so that today's reminder comes without the user
// opening the calendar.
class AutostartEntry {
public:
    // Why an entry was not written.
    enum class Refusal {
        Unwritable,        // the folder or the file could not be written
        UnknownExecutable, // no absolute path to start: the program could not tell where it is
        // The path cannot stand in an entry as it is: bytes that are not UTF-8 (an entry is UTF-8
        // text), or a line break or another control character (a line of its own would be read as
        // another key, or another command to run at login).
        UnwritableExecutablePath,
    };

    // `configFolder` is the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
    explicit AutostartEntry(QString configFolder) : configFolder_(std::move(configFolder)) {}
    static QString userConfigFolder();

    QString path() const;

    // Writes the entry for the executable at `executablePath` (the system's bytes, as
    // errand_file_path.h gives them), replacing any earlier one: nullopt when written, else why not;
    // nothing is written then.
    std::optional<Refusal> write(const QByteArray &executablePath) const;
    // Removes the entry; true when none is left.
    bool remove() const;

    // The Exec value that runs `executablePath` with `--tray`: the path in double quotes, where the
    // double quote, the backquote, the dollar sign and the backslash take a backslash before them;
    // then the file's string escaping doubles every backslash, and % is doubled for the field codes.
    // So a folder name with spaces or any of these characters starts the right program. nullopt for
    // a path that write() refuses.
    static std::optional<QString> execLine(const QByteArray &executablePath);

private:
    static std::optional<Refusal> refusalFor(const QByteArray &executablePath);

    QString configFolder_;
};
