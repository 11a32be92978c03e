#include "app/handler_guard.h"
#include "day_editor/unit2.h"
#include "month_view/unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Closing the main window ends the program, also while the day editor is open.
    application.setQuitOnLastWindowClosed(false);

    const bool started = runGuarded([&] {
        Form1 = new TForm1;
        QObject::connect(Form1, &TForm1::closed, &application, &QApplication::quit);
        Form1->show();
        Form2 = new TForm2(Form1);
    });
    if (!started)
        return 0;

    application.exec();
    delete Form1;
    return 0;
}
