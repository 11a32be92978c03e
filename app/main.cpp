#include "app/attention.h"
#include "app/clock.h"
#include "app/handler_guard.h"
#include "app/message_box.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_file_path.h"
#include "errand_file/errand_store.h"
#include "month_view/unit1.h"
#include "month_view/view_preferences.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Closing the main window ends the program, also while the day editor is open.
    application.setQuitOnLastWindowClosed(false);

    MessageBoxes boxes;
    ErrandStore errands(errandFilePath());
    const Clock clock;
    const CountdownClock countdownClock;
    Attention attention;
    ViewPreferences preferences;

    // The day editor is made first so that the main window is given it; the main window becomes its
    // owner and deletes it.
    std::unique_ptr<TForm1> Form1;
    const bool started = runGuarded(boxes, [&] {
        auto Form2 = std::make_unique<TForm2>(errands, boxes, countdownClock, attention);
        Form1 = std::make_unique<TForm1>(errands, boxes, clock, preferences, *Form2);
        Form2.release();
        QObject::connect(Form1.get(), &TForm1::closed, &application, &QApplication::quit);
        Form1->show();
    });
    if (!started)
        return 0;

    application.exec();
    return 0;
}
