#pragma once

// The whole program built through its composition root, as main() builds it, for a benchmark: the
// errand file at a path of the benchmark's, settings and the autostart folder in folders of their
// own, no tray, a reminder timer that never fires, and boxes printed instead of waited for (a
// benchmark's windows must never open one).

#include "app/program.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "foundation/user_settings.h"
#include "foundation/wake_up_timer.h"
#include "month_view/unit1.h"
#include "reminder/tray_availability.h"
#include "ui_common/attention.h"
#include "ui_common/clickable_notification.h"
#include "ui_common/message_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

class UnexpectedBoxes : public MessageBoxes {
protected:
    MessageBoxAnswer show(MessageBoxKind, const QString &, const QString &text, const QuestionButtons &,
                          const QString &) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return MessageBoxAnswer::Ok;
    }
};

class IdleWakeUpTimer : public WakeUpTimer {
public:
    void armAt(const QDateTime &) override {}
};

// A desktop without a tray.
class NoTray : public TrayAvailability {
public:
    bool isAvailable() const override { return false; }
    void lookOut() override {}
};

struct BenchProgram {
    explicit BenchProgram(const QString &errandFilePath)
        : whole(partsFor(errandFilePath)), window(whole.mainWindow()), editor(&whole.dayEditor()),
          errands(whole.errands())
    {
    }

    ProgramParts partsFor(const QString &errandFilePath)
    {
        ProgramParts parts;
        parts.errandFilePath = QFile::encodeName(errandFilePath);
        parts.boxes = std::make_unique<UnexpectedBoxes>();
        parts.clock = std::make_unique<Clock>();
        parts.countdownClock = std::make_unique<CountdownClock>();
        parts.attention = std::make_unique<Attention>();
        parts.settings = std::make_unique<UserSettings>(settingsFolder.filePath(QStringLiteral("hibinowa.conf")));
        parts.reminderTimer = std::make_unique<IdleWakeUpTimer>();
        parts.notification = std::make_unique<ClickableNotification>();
        parts.autostartFolder = settingsFolder.path();
        parts.tray = std::make_unique<NoTray>();
        parts.watchesErrandFile = false;
        parts.syncStateFolder = settingsFolder.filePath(QStringLiteral("state"));
        return parts;
    }

    const QTemporaryDir settingsFolder;
    Program whole;
    TForm1 &window;
    TForm2 *editor; // owned by the window
    ErrandStore &errands;
};
