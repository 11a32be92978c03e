#pragma once

// Shared set-up for the window tests: the whole program built through its composition root, with an
// errand file in a temporary folder, message boxes recorded instead of shown, a pinned today and a
// countdown clock that the test sets.

#include "app/program.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "fixed_clock.h"
#include "foundation/clock.h"
#include "foundation/user_settings.h"
#include "foundation/wake_up_timer.h"
#include "message_box_recorder.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"
#include "stand_in_tray.h"
#include "sync/errand_file_watcher.h"
#include "ui_common/attention.h"
#include "ui_common/clickable_notification.h"
#include "ui_common/message_box.h"

#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// The countdown's clock, at whatever millisecond the test sets, or the real one when asked.
class ManualCountdownClock : public CountdownClock {
public:
    qint64 nowMs() const override { return real ? CountdownClock::nowMs() : now; }
    qint64 now = 0;
    bool real = false;
};

// Attention whose channels a test may replace with recorders; an empty one keeps the real channel.
class ReplaceableAttention : public Attention {
public:
    std::function<bool()> programIsActiveChannel;
    std::function<void(QWidget *window)> alertChannel;
    std::function<void(const QString &summary, const QString &body)> notifyChannel;

protected:
    bool programIsActive() override
    {
        return programIsActiveChannel ? programIsActiveChannel() : Attention::programIsActive();
    }
    void alertWindow(QWidget *window) override { alertChannel ? alertChannel(window) : Attention::alertWindow(window); }
    void notifyDesktop(const QString &summary, const QString &body) override
    {
        notifyChannel ? notifyChannel(summary, body) : Attention::notifyDesktop(summary, body);
    }
};

// The reminder's timer, never firing: the tests' clocks are not the system's, so a moment armed by
// one may have passed long ago by the system's and would fire at once, again and again.
class IdleWakeUpTimer : public WakeUpTimer {
public:
    void armAt(const QDateTime &) override {}
};

// What a test may choose about the program it builds.
struct TestProgramOptions {
    // Watch the errand file for another copy's changes and a synced folder's conflict copies, as the
    // program does; off where a test writes the file itself and wants no report of it.
    bool watchesErrandFile = false;
    // Whether the desktop's tray is there at the start; TestProgram::tray brings it later.
    bool trayAvailable = false;
    TForm1::Marks marks = TForm1::Marks::Immediately;
    // What the autostart entry starts.
    QByteArray executablePath = "/opt/My Apps/hibinowa";
};

// The whole program, built through its composition root as main() builds it, on a pinned today
// (16 December 2026 unless told otherwise), with the errand file at `errandFilePath`, or else in a
// temporary folder that goes with the fixture, and the settings in the file at `settingsPath`, or
// else in a temporary folder too, as is the autostart folder: never the user's own. Boxes are
// recorded, the clocks are the test's, and the reminder's timer never fires by itself.
class TestProgram {
public:
    explicit TestProgram(QDate today = QDate(2026, 12, 16), const QString &errandFilePath = QString(),
                         const QString &settingsPath = QString(), TestProgramOptions options = {})
        : whole(std::make_unique<Program>(partsFor(today, errandFilePath, settingsPath, options))),
          errands(whole->errands()), preferences(whole->preferences()),
          boxes(static_cast<MessageBoxRecorder &>(whole->boxes())), clock(static_cast<FixedClock &>(whole->clock())),
          countdownClock(static_cast<ManualCountdownClock &>(const_cast<CountdownClock &>(whole->countdownClock()))),
          attention(static_cast<ReplaceableAttention &>(whole->attention())), Form2(&whole->dayEditor()),
          Form1(&whole->mainWindow()), watcher(whole->watcher()),
          tray(static_cast<StandInTray &>(whole->trayAvailability()))
    {
    }

    TestErrandFile ownErrandFile;
    // How often the program asked to be started anew (a new display size).
    int restarts = 0;
    QTemporaryDir ownSettingsFolder;
    QTemporaryDir autostartFolder;
    std::unique_ptr<Program> whole;
    ErrandStore &errands;
    ViewPreferences &preferences;
    MessageBoxRecorder &boxes;
    FixedClock &clock;
    ManualCountdownClock &countdownClock;
    ReplaceableAttention &attention;
    TForm2 *Form2; // owned by Form1
    TForm1 *Form1;
    ErrandFileWatcher *watcher; // with options.watchesErrandFile
    StandInTray &tray;

private:
    ProgramParts partsFor(QDate today, const QString &errandFilePath, const QString &settingsPath,
                          const TestProgramOptions &options)
    {
        ProgramParts parts;
        parts.errandFilePath = QFile::encodeName(errandFilePath.isEmpty() ? ownErrandFile.path() : errandFilePath);
        parts.boxes = std::make_unique<MessageBoxRecorder>();
        parts.clock = std::make_unique<FixedClock>(today);
        parts.countdownClock = std::make_unique<ManualCountdownClock>();
        parts.attention = std::make_unique<ReplaceableAttention>();
        parts.settings = std::make_unique<UserSettings>(
            settingsPath.isEmpty() ? ownSettingsFolder.filePath(QStringLiteral("hibinowa.conf")) : settingsPath);
        parts.reminderTimer = std::make_unique<IdleWakeUpTimer>();
        parts.notification = std::make_unique<ClickableNotification>();
        parts.autostartFolder = autostartFolder.path();
        parts.executablePath = options.executablePath;
        parts.tray = std::make_unique<StandInTray>(options.trayAvailable);
        parts.watchesErrandFile = options.watchesErrandFile;
        parts.marks = options.marks;
        parts.syncStateFolder = ownSettingsFolder.filePath(QStringLiteral("state"));
        parts.restart = [this] { ++restarts; };
        return parts;
    }
};

// Types a year and month and renders them as "カレンダーを見る" would.
inline void renderMonth(TForm1 &window, const QString &year, const QString &month)
{
    window.edtyear->setText(year);
    window.edtmon->setText(month);
    window.Button5->click();
}

// The base of a test class whose cases start the program's windows: each case gets an errand file
// of its own in a fresh temporary folder (seeded before the windows start, where it needs stored
// errands) and, once start() has run, the windows and their recorded boxes.
class WindowTestCase : public QObject {
protected:
    // Builds the windows on a pinned today; they read the errand file as they render.
    void start(QDate today = QDate(2026, 12, 16), TestProgramOptions options = {},
               const QString &settingsPath = QString())
    {
        program = std::make_unique<TestProgram>(today, errandFile->path(), settingsPath, options);
        mainWindow = program->Form1;
        Form2 = program->Form2;
        boxes = &program->boxes;
    }

    // Closes the windows and, with them, the errand file's folder. Call from cleanup().
    void stop()
    {
        program.reset();
        mainWindow = nullptr;
        Form2 = nullptr;
        boxes = nullptr;
        errandFile = std::make_unique<TestErrandFile>();
    }

    std::unique_ptr<TestErrandFile> errandFile = std::make_unique<TestErrandFile>();
    std::unique_ptr<TestProgram> program;
    TForm1 *mainWindow = nullptr;
    TForm2 *Form2 = nullptr;
    MessageBoxRecorder *boxes = nullptr;
};
