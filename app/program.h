#pragma once

#include "month_view/unit1.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Attention;
class QActionGroup;
class ClickableNotification;
class Clock;
class ConflictCopyMerging;
class CountdownClock;
class DailyReminder;
class ErrandFileWatcher;
class ErrandSearchCommand;
class ErrandStore;
class MessageBoxes;
class ReminderSettings;
class ServerSync;
class RepeatBook;
class RepeatCommands;
class RepeatListWindow;
class TForm2;
class TrayAvailability;
class TrayResidency;
class UserSettings;
class ViewPreferences;
class WakeUpTimer;

// What differs between the program a user starts, a test and a benchmark: where the errands and the
// settings are, and the parts that reach outside (the boxes, the clocks, the desktop's notifications,
// the reminder's timer, the tray and the autostart folder). forTheUser() gives the program's own.
struct ProgramParts {
    ProgramParts();
    ~ProgramParts();
    ProgramParts(ProgramParts &&) noexcept;
    ProgramParts &operator=(ProgramParts &&) noexcept;

    // The errand file as the system's bytes; none where the program cannot tell where it is.
    std::optional<QByteArray> errandFilePath;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<CountdownClock> countdownClock;
    std::unique_ptr<Attention> attention;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<WakeUpTimer> reminderTimer;
    std::unique_ptr<ClickableNotification> notification;
    // Where the autostart entry goes, and what it starts (the system's bytes; empty where the program
    // cannot tell).
    QString autostartFolder;
    QByteArray executablePath;
    // Whether the desktop has a tray, and when one comes.
    std::unique_ptr<TrayAvailability> tray;
    // Whether another copy's changes to the errand file and a synced folder's conflict copies are
    // followed.
    bool watchesErrandFile = true;
    TForm1::Marks marks = TForm1::Marks::Immediately;
    // Where the calendar server sync keeps what it knows of the last sync ($XDG_STATE_HOME/hibinowa).
    QString syncStateFolder;
    // Starts the program anew and ends this run: how a new display size is taken. None: the size waits
    // for the next start.
    std::function<void()> restart;

    static ProgramParts forTheUser();
};

// The program's one picture of itself: every long-lived object, built once here and wired here: the
// errand store and its watcher, the two windows, the search of every month, the iCalendar export, the
// conflict copies, the reminder and the tray. main() builds one from forTheUser(); the tests and the
// benchmarks build one from stand-ins, so the wiring they exercise is the program's.
class Program {
public:
    explicit Program(ProgramParts parts);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Shows the main window (unless asked to start in the tray and staying in the tray is chosen: then
    // the icon shows, now or when the desktop's tray comes), tells when the errand file's place is
    // unknown, shows today's reminder if it is due, and merges the conflict copies the folder holds.
    // False when the windows could not be made ready (the error was shown).
    bool start(bool inTray = false);

    MessageBoxes &boxes() const { return *parts_.boxes; }
    Clock &clock() const { return *parts_.clock; }
    const CountdownClock &countdownClock() const { return *parts_.countdownClock; }
    Attention &attention() const { return *parts_.attention; }
    UserSettings &settings() const { return *parts_.settings; }
    ClickableNotification &notification() const { return *parts_.notification; }
    TrayAvailability &trayAvailability() const { return *parts_.tray; }
    ErrandStore &errands() const { return *errands_; }
    RepeatBook &repeats() const { return *repeats_; }
    RepeatCommands &repeatCommands() const { return *repeatCommands_; }
    // 「繰り返しの用事の一覧」, opened (and made) by its command.
    RepeatListWindow *repeatList() const { return repeatList_; }
    ViewPreferences &preferences() const { return *preferences_; }
    ReminderSettings &reminderSettings() const { return *reminderSettings_; }
    TForm1 &mainWindow() const { return *Form1_; }
    TForm2 &dayEditor() const { return *Form2_; }
    ErrandSearchCommand &search() const { return *search_; }
    DailyReminder &reminder() const { return *reminder_; }
    TrayResidency &tray() const { return *tray_; }
    // Null while the errand file is not watched.
    ErrandFileWatcher *watcher() const { return watcher_.get(); }
    ConflictCopyMerging *conflictCopies() const { return conflictCopies_.get(); }
    ServerSync &serverSync() const { return *serverSync_; }

private:
    void addWindowCommands();
    void openRepeatList();
    void followTheErrandFile();
    void syncWithTheCalendarServer();
    void keepTheTrayAndTheSearchCurrent();
    bool changeDisplaySize(int percent);
    void offerSizesThatFit(QActionGroup &sizes);

    ProgramParts parts_;
    std::unique_ptr<ErrandStore> errands_;
    std::unique_ptr<RepeatBook> repeats_;
    std::unique_ptr<RepeatCommands> repeatCommands_;
    std::unique_ptr<ErrandFileWatcher> watcher_;
    std::unique_ptr<ViewPreferences> preferences_;
    std::unique_ptr<ReminderSettings> reminderSettings_;
    std::unique_ptr<TForm1> Form1_;
    TForm2 *Form2_ = nullptr;                // owned by Form1_
    ErrandSearchCommand *search_ = nullptr;  // owned by Form1_
    RepeatListWindow *repeatList_ = nullptr; // owned by Form1_
    std::unique_ptr<DailyReminder> reminder_;
    std::unique_ptr<TrayResidency> tray_;
    std::unique_ptr<ConflictCopyMerging> conflictCopies_;
    std::unique_ptr<ServerSync> serverSync_;
    // The size the windows were built at.
    DisplaySize displaySize_;
};
