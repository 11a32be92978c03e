#pragma once

#include <QString>

// The freedesktop autostart entry (`<config folder>/autostart/hibinowa.desktop`) that starts the
// program with the desktop, in the tray (`--tray`), so that today's reminder comes without the user
// opening the calendar.
class AutostartEntry {
public:
    // `configFolder` is the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
    explicit AutostartEntry(QString configFolder) : configFolder_(std::move(configFolder)) {}
    static QString userConfigFolder();

    QString path() const;

    // Writes the entry for the executable at `executablePath`, replacing any earlier one. False when
    // the folder or the file cannot be written.
    bool write(const QString &executablePath) const;
    // Removes the entry; true when none is left.
    bool remove() const;

    // The Exec value that runs `executablePath` with `--tray`: the path in double quotes, where the
    // double quote, the backquote, the dollar sign and the backslash take a backslash before them;
    // then the file's string escaping doubles every backslash, and % is doubled for the field codes.
    // So a folder name with spaces or any of these characters starts the right program.
    static QString execLine(const QString &executablePath);

private:
    QString configFolder_;
};
