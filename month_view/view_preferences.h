#pragma once

class UserSettings;

// What the user chose about the main window's display, remembered between runs in the user's settings.
class ViewPreferences {
public:
    explicit ViewPreferences(UserSettings &settings) : settings_(settings) {}

    // Whether each day shows its 六曜; true until the user turns it off.
    bool showsRokuyo() const;
    // Remembers the choice at once, so that a copy of the program started next reads it.
    void setShowsRokuyo(bool shown);

    // Whether each day shows its errand's first lines in its cell; true until the user turns it off.
    bool showsErrandText() const;
    void setShowsErrandText(bool shown);

private:
    UserSettings &settings_;
};
