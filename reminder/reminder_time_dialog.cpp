/*
 * Builds a modal form from the two values in the settings, waits for it to close, and writes both
 * back only after OK. The widgets are children of a dialog on the stack and go with it when the
 * function returns, so the answers are read from them before that.
 */
#include "reminder/reminder_time_dialog.h"

#include "reminder/reminder_settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimeEdit>

bool askReminderTime(QWidget *owner, ReminderSettings &settings)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("reminderTimeDialog"));
    dialog.setWindowTitle(QStringLiteral("お知らせの時刻"));

    auto *remind = new QCheckBox(QStringLiteral("今日の用事を知らせる"), &dialog);
    remind->setObjectName(QStringLiteral("remindsAtAll"));
    remind->setChecked(settings.remindsAtAll());
    auto *time = new QTimeEdit(settings.reminderTime(), &dialog);
    time->setObjectName(QStringLiteral("reminderTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    time->setAccessibleName(QStringLiteral("お知らせの時刻"));
    // The connection below reports only later changes of the check box, so the field's starting
    // state is set here.
    time->setEnabled(remind->isChecked());
    QObject::connect(remind, &QCheckBox::toggled, time, &QWidget::setEnabled);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *layout = new QFormLayout(&dialog);
    layout->addRow(remind);
    layout->addRow(QStringLiteral("時刻"), time);
    layout->addRow(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The time is kept even with the reminder turned off, so the same time is offered when it is
    // turned on again.
    settings.setRemindsAtAll(remind->isChecked());
    settings.setReminderTime(time->time());
    return true;
}
