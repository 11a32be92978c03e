#include "app/program.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>

#include "app/changes_elsewhere.h"
#include "app/server_sync.h"
#include "day_editor/countdown.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_file_path.h"
#include "errand_file/errand_store.h"
#include "foundation/app_error.h"
#include "foundation/clock.h"
#include "foundation/text_conversions.h"
#include "foundation/user_settings.h"
#include "foundation/wake_up_timer.h"
#include "month_view/main_window_menu.h"
#include "month_view/view_preferences.h"
#include "reminder/autostart_entry.h"
#include "reminder/daily_reminder.h"
#include "reminder/desktop_tray.h"
#include "reminder/reminder_commands.h"
#include "reminder/reminder_settings.h"
#include "reminder/tray_availability.h"
#include "reminder/tray_residency.h"
#include "repeat_editing/repeat_commands.h"
#include "repeat_editing/repeat_list_window.h"
#include "repeat_rules/day_errands.h"
#include "repeat_rules/repeat_book.h"
#include "search/errand_search_command.h"
#include "sync/conflict_copy_merging.h"
#include "sync/errand_file_watcher.h"
#include "sync/icalendar_export_command.h"
#include "ui_common/attention.h"
#include "ui_common/clickable_notification.h"
#include "ui_common/first_frame.h"
#include "ui_common/form_building.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"

#include <QCoreApplication>
#include <QProcess>

ProgramParts::ProgramParts() = default;
ProgramParts::~ProgramParts() = default;
ProgramParts::ProgramParts(ProgramParts &&) noexcept = default;
ProgramParts &ProgramParts::operator=(ProgramParts &&) noexcept = default;

ProgramParts ProgramParts::forTheUser()
{
    ProgramParts parts;
    parts.errandFilePath = ::errandFilePath();
    parts.boxes = std::make_unique<MessageBoxes>();
    parts.clock = std::make_unique<SystemClock>();
    parts.countdownClock = std::make_unique<CountdownClock>();
    parts.attention = std::make_unique<Attention>();
    parts.settings = std::make_unique<UserSettings>();
    parts.reminderTimer = std::make_unique<WakeUpTimer>();
    parts.notification = std::make_unique<ClickableNotification>();
    parts.autostartFolder = AutostartEntry::userConfigFolder();
    // The kernel's bytes: QCoreApplication::applicationFilePath() is empty in a folder whose name is
    // not UTF-8, and the entry would start nothing.
    parts.executablePath = ::executablePath().value_or(QByteArray());
    parts.tray = std::make_unique<DesktopTray>();
    const QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    parts.syncStateFolder =
        (QDir::isAbsolutePath(stateHome) ? stateHome : QDir::homePath() + QStringLiteral("/.local/state")) +
        QStringLiteral("/hibinowa");
    // The errand marks wait for the window's first frame, so that a large errand file never holds
    // the window back at start-up.
    parts.marks = TForm1::Marks::AfterFirstFrame;
    // The same executable, with the same arguments but --tray: the user is at the window. Where its path
    // holds bytes a QString cannot carry, through the kernel's link to it (the process is then listed as
    // "exe").
    parts.restart = [self = parts.executablePath] {
        QStringList arguments = QCoreApplication::arguments().mid(1);
        arguments.removeAll(QStringLiteral("--tray"));
        QString program = QFile::decodeName(self);
        if (self.isEmpty() || QFile::encodeName(program) != self)
            program = QStringLiteral("/proc/self/exe");
        if (!QProcess::startDetached(program, arguments))
            throw AppError(
                QStringLiteral("ヒビノワを起動し直せませんでした。次に起動したときに表示の大きさが変わります"));
        QCoreApplication::quit();
    };
    return parts;
}

Program::Program(ProgramParts parts)
    : parts_(std::move(parts)), errands_(std::make_unique<ErrandStore>(parts_.errandFilePath)),
      repeats_(std::make_unique<RepeatBook>(*errands_)),
      repeatCommands_(std::make_unique<RepeatCommands>(*repeats_, *parts_.boxes)),
      preferences_(std::make_unique<ViewPreferences>(*parts_.settings)),
      reminderSettings_(std::make_unique<ReminderSettings>(*parts_.settings)),
      displaySize_(DisplaySize::chosenIn(*parts_.settings))
{
    displaySize_.applyToApplicationFont();
    // Another running copy's saves and a sync tool's, told from the program's own.
    if (errands_->knowsItsFile() && parts_.watchesErrandFile)
        watcher_ = std::make_unique<ErrandFileWatcher>(*parts_.errandFilePath);

    // The day editor is made first so that the main window is given it; the main window becomes its
    // owner and deletes it.
    auto Form2 = std::make_unique<TForm2>(*errands_, *repeatCommands_, boxes(), countdownClock(), attention(), nullptr,
                                          displaySize_);
    Form2_ = Form2.get();
    Form1_ = std::make_unique<TForm1>(*errands_, *repeats_, boxes(), clock(), *preferences_, *Form2.release(),
                                      parts_.marks, displaySize_);

    reminder_ = std::make_unique<DailyReminder>(clock(), *errands_, *repeats_, *reminderSettings_,
                                                *parts_.reminderTimer, *parts_.notification);
    tray_ = std::make_unique<TrayResidency>(
        *reminderSettings_, AutostartEntry(parts_.autostartFolder), parts_.executablePath, *parts_.tray, [this] {
            const QString today = errandsOfDay(*errands_, *repeats_, clock().today());
            const QString problem = serverSync_ ? serverSync_->problem() : QString();
            return problem.isEmpty() ? today : today + QStringLiteral("\r\n") + problem;
        });

    syncWithTheCalendarServer();
    addWindowCommands();
    followTheErrandFile();
    keepTheTrayAndTheSearchCurrent();
    QObject::connect(&clock(), &Clock::dayBegan, reminder_.get(), &DailyReminder::check);
}

Program::~Program() = default;

void Program::addWindowCommands()
{
    search_ = new ErrandSearchCommand(*Form1_, *errands_, *repeats_, clock(), boxes());
    MainWindowMenu &menu = Form1_->menu();
    menu.addCommand(QStringLiteral("すべての月から探す…"), QKeySequence::Find, [this] { search_->open(); });
    menu.addCommand(QStringLiteral("繰り返しの用事の一覧…"), QKeySequence(), [this] { openRepeatList(); });
    // The month shows the repeats as they are after each change made to them.
    QObject::connect(repeatCommands_.get(), &RepeatCommands::changed, Form1_.get(),
                     guarded(boxes(), Form1_.get(), &TForm1::showErrandMarks));
    menu.addCommand(QStringLiteral("iCalendar に書き出す…"), QKeySequence(),
                    [this] { exportErrandsAsIcalendar(Form1_.get(), *errands_, *repeats_, boxes()); });
    menu.addCommand(QStringLiteral("カレンダーサーバーと同期…"), QKeySequence(), [this] { serverSync_->openDialog(); });
    menu.addCommand(QStringLiteral("今すぐ同期"), QKeySequence(Qt::CTRL | Qt::Key_R),
                    [this] { serverSync_->syncNow(); });
    QList<std::pair<QString, int>> sizes;
    for (const int percent : DisplaySize::choices)
        sizes.append({QStringLiteral("%1 %").arg(percent), percent});
    QAction *sizeMenu = menu.addChoices(QStringLiteral("表示の大きさ"), sizes, displaySize_.percent(),
                                        [this](int percent) { return changeDisplaySize(percent); });
    offerSizesThatFit(*sizeMenu->findChild<QActionGroup *>());
    addReminderCommands(*Form1_, *reminder_, *tray_, *reminderSettings_, boxes());
}

void Program::openRepeatList()
{
    if (!repeatList_)
        repeatList_ = new RepeatListWindow(*repeatCommands_, boxes(), Form1_.get());
    else
        repeatList_->refresh();
    repeatList_->show();
    repeatList_->raise();
    repeatList_->activateWindow();
}

// The calendar server sync: a change it writes into the file is shown as another copy's change is, and
// every save (the program's own or another's) is followed by a sync.
void Program::syncWithTheCalendarServer()
{
    serverSync_ =
        std::make_unique<ServerSync>(*errands_, settings(), clock(), boxes(), parts_.syncStateFolder, Form1_.get());
    errands_->addAfterSave([this] { serverSync_->errandsSaved(); });
    if (watcher_)
        QObject::connect(watcher_.get(), &ErrandFileWatcher::changedElsewhere, serverSync_.get(),
                         &ServerSync::errandsSaved);
    QObject::connect(serverSync_.get(), &ServerSync::errandsWritten, Form1_.get(), guarded(boxes(), [this] {
                         Form1_->showErrandMarks();
                         Form2_->followStoredErrand();
                         tray_->refresh();
                         search_->refresh();
                     }));
    QObject::connect(serverSync_.get(), &ServerSync::problemChanged, tray_.get(), &TrayResidency::refresh);
}

void Program::followTheErrandFile()
{
    // A synced folder's conflict copies, now and as they appear: the window stays above the main window.
    if (!parts_.watchesErrandFile)
        return;
    conflictCopies_ = std::make_unique<ConflictCopyMerging>(parts_.errandFilePath, *Form1_, boxes(), clock());
    QObject::connect(conflictCopies_.get(), &ConflictCopyMerging::merged, Form1_.get(),
                     guarded(boxes(), Form1_.get(), &TForm1::showErrandMarks));
    if (!watcher_)
        return;
    followChangesElsewhere(*watcher_, *errands_, *Form1_, *Form2_, boxes());
    conflictCopies_->watchFolder(*watcher_);
}

void Program::keepTheTrayAndTheSearchCurrent()
{
    // The tray's tooltip shows today's errand as it is: after a day begins, and after any change.
    QObject::connect(&clock(), &Clock::dayBegan, tray_.get(), &TrayResidency::refresh);
    if (watcher_)
        QObject::connect(watcher_.get(), &ErrandFileWatcher::changedElsewhere, tray_.get(), &TrayResidency::refresh);
    if (conflictCopies_)
        QObject::connect(conflictCopies_.get(), &ConflictCopyMerging::merged, tray_.get(), &TrayResidency::refresh);
    errands_->addAfterSave([this] { tray_->refresh(); });
    // So does an open list of every month's errands.
    errands_->addAfterSave([this] { search_->refresh(); });
    if (watcher_)
        QObject::connect(watcher_.get(), &ErrandFileWatcher::changedElsewhere, search_, &ErrandSearchCommand::refresh);
    if (conflictCopies_)
        QObject::connect(conflictCopies_.get(), &ConflictCopyMerging::merged, search_, &ErrandSearchCommand::refresh);
    // And an open list of the repeats.
    if (watcher_)
        QObject::connect(watcher_.get(), &ErrandFileWatcher::changedElsewhere, Form1_.get(), [this] {
            if (repeatList_)
                repeatList_->refresh();
        });
}

// A size whose main window the screen cannot hold is greyed out, unless even the designed size does not
// fit (then no size is better than another). The size in use stays choosable.
void Program::offerSizesThatFit(QActionGroup &sizes)
{
    const QScreen *screen = Form1_->screen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size();
    if (!DisplaySize().fitsIn(TForm1::designedSize(), room))
        return;
    for (QAction *choice : sizes.actions())
        choice->setEnabled(choice->isChecked() ||
                           DisplaySize(choice->data().toInt()).fitsIn(TForm1::designedSize(), room));
}

// The windows are built at their size: a new one is taken by the program starting anew, after the day
// editor's unsaved text is settled (キャンセル keeps everything as it is), or at the next start while the
// kitchen timer runs.
bool Program::changeDisplaySize(int percent)
{
    const DisplaySize chosen(percent);
    if (chosen.percent() == displaySize_.percent())
        return true;
    if (!Form2_->settleUnsavedText())
        return false;
    chosen.rememberIn(settings());
    // A running kitchen timer would not survive the new start: the size waits for the next one.
    if (Form2_->countdown().isRunning()) {
        boxes().showMessageBox(MessageBoxKind::Plain,
                               QStringLiteral("タイマーが動いているため、表示の大きさは次に起動したときに変わります"));
        return true;
    }
    if (parts_.restart)
        parts_.restart();
    return true;
}

bool Program::start(bool inTray)
{
    // Unless staying in the tray is chosen, a window is shown whatever was asked.
    const bool shown = runGuarded(boxes(), [&] {
        if (!(inTray && tray_->startsInTray()))
            Form1_->show();
    });
    if (!shown)
        return false;
    if (!errands_->knowsItsFile())
        boxes().showMessageBox(MessageBoxKind::Error,
                               QStringLiteral("用事のファイルの場所がわかりません。用事を保存することはできません"));
    if (conflictCopies_)
        conflictCopies_->check();
    serverSync_->startIfOn();
    // Today's reminder reads the errand file: after the window's first frame, as the marks are.
    if (Form1_->isVisible() && parts_.marks == TForm1::Marks::AfterFirstFrame)
        runAfterFirstFrameOf(Form1_.get(), [this] { reminder_->check(); });
    else
        reminder_->check();
    return true;
}
