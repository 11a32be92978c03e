// The floor of the start-up benchmark: the least a Qt 6 Widgets program does to show a window of the
// main window's size. Its background is the empty-cell grey so that the benchmark can tell from one
// pixel that the first frame is on screen, as it does for the real program.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(864, 640);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(160, 160, 164));
    window.setPalette(palette);
    window.show();
    return application.exec();
}
