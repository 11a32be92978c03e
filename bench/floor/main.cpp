// The floor of the start-up benchmark: the least a Qt 6 Widgets program does to show a window of the
// main window's size. Its background is the empty-cell grey so that the benchmark can tell from one
// pixel that the first frame is on screen, as it does for the real program.
//
// With --text it also shows one line of Japanese in a label: the least a program that shows any text
// does, since the first text loads the font database and a CJK font. The label names the program's
// Japanese face, Noto Sans CJK JP: left to the desktop's fallback it may be another face (IPA Gothic,
// installed for the printout, is one), whose pages are not what the program maps.
#include <QApplication>
#include <QFont>
#include <QLabel>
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
    if (application.arguments().contains(QStringLiteral("--text"))) {
        auto *label = new QLabel(QStringLiteral("調べたい用事を入力して日にちを探す"), &window);
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(11);
        label->setFont(font);
        label->move(57, 13);
    }
    window.show();
    return application.exec();
}
