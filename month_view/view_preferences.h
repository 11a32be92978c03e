#pragma once

#include <QString>
#include <memory>

class QSettings;

// What the user chose about the main window's display, remembered between runs. It is kept with the
// user's other settings, never in the errand file, which holds errands only and may be shared by
// several copies of the program. main() builds one for the program's life; tests hand in one kept in
// a file of their own.
class ViewPreferences {
public:
    // The user's own choices: QSettings with the organisation and application "hibinowa", in the user's
    // configuration folder (~/.config/hibinowa/hibinowa.conf on Linux).
    ViewPreferences();
    // The choices kept in the INI file at `path`.
    explicit ViewPreferences(const QString &path);
    ~ViewPreferences();
    ViewPreferences(const ViewPreferences &) = delete;
    ViewPreferences &operator=(const ViewPreferences &) = delete;

    // Whether each day shows its 六曜; true until the user turns it off.
    bool showsRokuyo() const;
    // Remembers the choice at once, so that a copy of the program started next reads it.
    void setShowsRokuyo(bool shown);

private:
    std::unique_ptr<QSettings> settings_;
};
