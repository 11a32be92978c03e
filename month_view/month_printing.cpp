/*
 * Runs one print from start to end: it turns away an empty page, lets the dialog set up the
 * printer, gathers the month's content and draws it. Cancelling the dialog ends it without reading
 * errands or reporting anything.
 */
#include "month_view/month_printing.h"

#include "foundation/app_error.h"
#include "month_view/month_printout.h"
#include "ui_common/message_box.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

void printShownMonth(QWidget *window, const MonthPage &page, const ErrandStore &errands, const RepeatBook &repeats,
                     MessageBoxes &boxes, bool showsRokuyo)
{
    if (page.isEmpty()) {
        boxes.showMessageBox(MessageBoxKind::Plain, QStringLiteral("印刷する月が表示されていません"));
        return;
    }

    // These settings come before the dialog, which works on this same printer, so they are its
    // starting values and the user's changes override them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("ヒビノワ"));
    QPrintDialog dialog(&printer, window);
    dialog.setWindowTitle(QStringLiteral("月を印刷"));
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Read after the dialog, so that the page holds the errands as they are when it is printed.
    const std::optional<PrintedMonth> month = printedMonthOf(page, errands, repeats, showsRokuyo);
    // The output file name is set when printing to a file; otherwise the message names the
    // printer.
    if (month && !printMonth(printer, *month))
        throw AppError(QStringLiteral("%1 に印刷できません")
                           .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
}
