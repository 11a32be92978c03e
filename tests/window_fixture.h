#pragma once

// Shared set-up for the window tests: the two windows built as the program builds them, with an
// errand file in a temporary folder, message boxes recorded instead of shown, a pinned today and a
// countdown clock that the test sets.

#include "app/attention.h"
#include "app/changes_elsewhere.h"
#include "app/clock.h"
#include "app/message_box.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_file_watcher.h"
#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "fixed_clock.h"
#include "message_box_recorder.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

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
    void alertWindow(QWidget *window) override
    {
        alertChannel ? alertChannel(window) : Attention::alertWindow(window);
    }
    void notifyDesktop(const QString &summary, const QString &body) override
    {
        notifyChannel ? notifyChannel(summary, body) : Attention::notifyDesktop(summary, body);
    }
};

// The program's two windows, as main() builds them, on a pinned today (16 December 2026 unless told
// otherwise), with the errand file at `errandFilePath`, or else in a temporary folder that goes with
// the fixture, and the display choices in the settings file at `settingsPath`, or else in a temporary
// folder too: never the user's own.
class TestProgram {
public:
    explicit TestProgram(QDate today = QDate(2026, 12, 16), const QString &errandFilePath = QString(),
                         const QString &settingsPath = QString(), TForm1::Marks marks = TForm1::Marks::Immediately)
        : errands(errandFilePath.isEmpty() ? ownErrandFile.path() : errandFilePath),
          preferences(settingsPath.isEmpty() ? ownSettingsFolder.filePath(QStringLiteral("hibinowa.conf"))
                                             : settingsPath),
          clock(today)
    {
        auto editor = std::make_unique<TForm2>(errands, boxes, countdownClock, attention);
        Form2 = editor.get();
        Form1 = std::make_unique<TForm1>(errands, boxes, clock, preferences, *editor.release(), marks);
    }

    // Watches the errand file as main() does, for the tests of changes another copy makes.
    void watchTheFile()
    {
        watcher = std::make_unique<ErrandFileWatcher>(errands.path());
        followChangesElsewhere(*watcher, errands, *Form1, *Form2, boxes);
    }

    TestErrandFile ownErrandFile;
    QTemporaryDir ownSettingsFolder;
    ErrandStore errands;
    ViewPreferences preferences;
    MessageBoxRecorder boxes;
    FixedClock clock;
    ManualCountdownClock countdownClock;
    ReplaceableAttention attention;
    TForm2 *Form2 = nullptr; // owned by Form1
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<ErrandFileWatcher> watcher; // after watchTheFile()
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
    void start(QDate today = QDate(2026, 12, 16))
    {
        program = std::make_unique<TestProgram>(today, errandFile->path());
        mainWindow = program->Form1.get();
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

    QTimer *midnightTimer() const { return mainWindow->findChild<QTimer *>(QStringLiteral("midnightTimer")); }

    std::unique_ptr<TestErrandFile> errandFile = std::make_unique<TestErrandFile>();
    std::unique_ptr<TestProgram> program;
    TForm1 *mainWindow = nullptr;
    TForm2 *Form2 = nullptr;
    MessageBoxRecorder *boxes = nullptr;
};
