#include "app/program.h"
#include "errand_file/atomic_file_save.h"
#include "ui_common/qt_japanese_texts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    installQtJapaneseTexts(application);
    // Closing the main window ends the program, also while the day editor is open.
    application.setQuitOnLastWindowClosed(false);
    ignoreFileSizeLimitSignal();

    Program program(ProgramParts::forTheUser());
    QObject::connect(&program.mainWindow(), &TForm1::closed, &application, &QApplication::quit);
    // --tray: started with the desktop to stay in the tray, without a window until the user asks.
    if (!program.start(application.arguments().contains(QStringLiteral("--tray"))))
        return 0;
    application.exec();
    return 0;
}
