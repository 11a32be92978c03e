#include "sync/icalendar_export_command.h"

#include "errand_file/errand_store.h"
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

void exportErrandsAsIcalendar(QWidget *owner, const ErrandStore &errands, MessageBoxes &boxes,
                              const std::function<QString(QWidget *owner)> &askPath)
{
    const QString path = askPath ? askPath(owner) : askWithDialog(owner);
    if (path.isEmpty())
        return;
    const int days = exportIcalendar(path, errands.allErrands());
    boxes.showMessageBox(MessageBoxKind::Plain,
                         QStringLiteral("%1 日分の用事を %2 に書き出しました").arg(days).arg(path));
}
