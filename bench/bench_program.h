#pragma once

// The program's two windows as main() builds them, for a benchmark: the errand file at a path of the
// benchmark's, display choices in a folder of their own, and boxes printed instead of waited for (a
// benchmark's windows must never open one).

#include "app/attention.h"
#include "app/clock.h"
#include "app/message_box.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_store.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

#include <QTemporaryDir>
#include <cstdio>

class UnexpectedBoxes : public MessageBoxes {
protected:
    MessageBoxAnswer show(MessageBoxKind, const QString &, const QString &text, const QuestionButtons &) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return MessageBoxAnswer::Ok;
    }
};

struct BenchProgram {
    explicit BenchProgram(const QString &errandFilePath)
        : errands(errandFilePath), preferences(settingsFolder.filePath(QStringLiteral("hibinowa.conf"))),
          editor(new TForm2(errands, boxes, countdownClock, attention)),
          window(errands, boxes, clock, preferences, *editor)
    {
    }

    UnexpectedBoxes boxes;
    ErrandStore errands;
    const Clock clock;
    const CountdownClock countdownClock;
    Attention attention;
    const QTemporaryDir settingsFolder;
    ViewPreferences preferences;
    TForm2 *editor; // owned by the window
    TForm1 window;
};
