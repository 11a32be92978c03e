/*
 * Sends each message, with the application title as caption, to the installed function or, when
 * none is set, to a real modal box.
 */
#include "app/message_box.h"

#include "app/application_title.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

MessageBoxFunction &replacement()
{
    static MessageBoxFunction function;
    return function;
}

void showModalBox(MessageBoxKind kind, const QString &caption, const QString &text)
{
    // With no active window the parent is null and the box stands alone.
    QMessageBox box(kind == MessageBoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // A box raised while its window is hidden (the countdown's announcement) still has to be seen.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Runs a nested event loop until the box closes, so timers still fire meanwhile.
    box.exec();
}

} // namespace

void showMessageBox(MessageBoxKind kind, const QString &text)
{
    const QString caption = applicationTitle();
    if (replacement())
        replacement()(kind, caption, text);
    else
        showModalBox(kind, caption, text);
}

void setMessageBoxFunction(MessageBoxFunction function)
{
    replacement() = std::move(function);
}
