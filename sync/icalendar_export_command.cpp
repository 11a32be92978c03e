/*
 * Carries the iCalendar export from asking for a path to the closing message. An error thrown by
 * exportIcalendar passes through to the caller, so the message with the counts appears only after
 * a finished write.
 */
#include "sync/icalendar_export_command.h"

#include "errand_file/errand_store.h"
#include "repeat_rules/repeat_book.h"
#include "sync/icalendar_export.h"
#include "ui_common/message_box.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString askWithDialog(QWidget *owner)
{
    return QFileDialog::getSaveFileName(owner, QStringLiteral("iCalendar に書き出す"),
                                        QDir::home().filePath(QStringLiteral("hibinowa.ics")),
                                        QStringLiteral("iCalendar (*.ics)"));
}

} // namespace

void exportErrandsAsIcalendar(QWidget *owner, const ErrandStore &errands, const RepeatBook &repeats,
                              MessageBoxes &boxes, const std::function<QString(QWidget *owner)> &askPath)
{
    const QString path = askPath ? askPath(owner) : askWithDialog(owner);
    if (path.isEmpty())
        return;
    QList<ExportedRepeat> exported;
    // A repeat without a rule cannot be written as an event, so it is left out of the file and of
    // the count in the message.
    for (const KeptRepeat &repeat : repeats.all())
        if (repeat.rule)
            exported.append({repeat.section, *repeat.rule});
    const int days = exportIcalendar(path, errands.allErrands(), exported);
    // The path goes in last, because each arg() fills the lowest marker left: a path containing
    // "%1" would otherwise take in a later value.
    if (exported.isEmpty())
        boxes.showMessageBox(MessageBoxKind::Plain,
                             QStringLiteral("%1 日分の用事を %2 に書き出しました").arg(days).arg(path));
    else
        boxes.showMessageBox(MessageBoxKind::Plain,
                             QStringLiteral("%1 日分の用事と %2 件の繰り返しの用事を %3 に書き出しました")
                                 .arg(days)
                                 .arg(exported.size())
                                 .arg(path));
}
