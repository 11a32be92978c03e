#include "ui_common/message_box.h"

#include "ui_common/application_title.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

MessageBoxAnswer MessageBoxes::show(MessageBoxKind kind, const QString &caption, const QString &text,
                                    const QuestionButtons &buttons, const QString &details)
{
    const QMessageBox::Icon icon = kind == MessageBoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // The details may hold whatever a user typed: escaped, so that nothing in them reads as markup, and
    // with their spaces and line breaks kept.
    if (!details.isEmpty())
        box.setInformativeText(
            QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(details.toHtmlEscaped()));
    // A box raised while its window is hidden (the countdown's announcement) still has to be seen.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (kind != MessageBoxKind::Question) {
        box.addButton(QMessageBox::Ok);
        box.exec();
        return MessageBoxAnswer::Ok;
    }
    // The buttons carry Japanese captions whatever the machine's language.
    QPushButton *yes = box.addButton(buttons.yes, QMessageBox::YesRole);
    QPushButton *no = buttons.no.isEmpty() ? nullptr : box.addButton(buttons.no, QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(buttons.cancel, QMessageBox::RejectRole);
    box.setDefaultButton(buttons.cancelIsDefault ? cancel : yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return MessageBoxAnswer::Yes;
    if (no && box.clickedButton() == no)
        return MessageBoxAnswer::No;
    return MessageBoxAnswer::Cancel;
}

void MessageBoxes::showMessageBox(MessageBoxKind kind, const QString &text)
{
    show(kind, applicationTitle(), text, {}, {});
}

MessageBoxAnswer MessageBoxes::askYesNoCancel(const QString &text)
{
    return show(MessageBoxKind::Question, applicationTitle(), text, {}, {});
}

MessageBoxAnswer MessageBoxes::askQuestion(const QString &text, const QuestionButtons &buttons, const QString &details)
{
    return show(MessageBoxKind::Question, applicationTitle(), text, buttons, details);
}
