/*
 * Lists the kept repeats in a three-column table and hands the chosen one to the commands by its
 * section. The section travels in the first column's item under sectionRole, and refresh() and the
 * click handlers read it back from there, so a row number means nothing once the table is filled
 * again. The handlers leave the table alone: a change the commands make comes back through their
 * changed signal to refresh(), which rebuilds the rows and finds the chosen repeat again.
 */
#include "repeat_editing/repeat_list_window.h"

#include "errand_file/errand_preview.h"
#include "foundation/app_error.h"
#include "repeat_editing/repeat_commands.h"
#include "repeat_rules/repeat_book.h"
#include "repeat_rules/repeat_rule_words.h"
#include "ui_common/form_building.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int sectionRole = Qt::UserRole;

// The preview up to its first line feed; a preview without one comes back whole.
QString firstLine(const QString &text)
{
    return errandPreview(text).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

RepeatListWindow::RepeatListWindow(RepeatCommands &commands, MessageBoxes &boxes, QWidget *owner)
    : QDialog(owner), commands_(commands)
{
    setObjectName(QStringLiteral("repeatListWindow"));
    setWindowTitle(QStringLiteral("繰り返しの用事の一覧"));

    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("repeatList"));
    table_->setAccessibleName(QStringLiteral("繰り返しの用事"));
    table_->setHorizontalHeaderLabels({QStringLiteral("用事"), QStringLiteral("繰り返し"), QStringLiteral("始まり")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons instead of stepping from cell to cell.
    table_->setTabKeyNavigation(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    const auto button = [&](const char *name, const QString &caption, void (RepeatListWindow::*handler)()) {
        auto *member = new QPushButton(caption, this);
        member->setObjectName(QString::fromLatin1(name));
        // A button in a QDialog is auto-default unless told otherwise, and Enter in the table
        // could then press one while the user means to open a row.
        member->setAutoDefault(false);
        // chosenSection() throws when no row is chosen, and Qt does not support exceptions that
        // leave a slot, so the handlers are connected through guarded().
        connect(member, &QPushButton::clicked, this, guarded(boxes, this, handler));
        return member;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button("editRepeat", QStringLiteral("編集…"), &RepeatListWindow::editClick));
    buttons->addWidget(button("deleteRepeat", QStringLiteral("削除"), &RepeatListWindow::deleteClick));
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("closeRepeatList"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    connect(table_, &QTableWidget::cellActivated, this, guarded(boxes, this, &RepeatListWindow::editClick));
    connect(&commands_, &RepeatCommands::changed, this, &RepeatListWindow::refresh);
    refresh();
}

void RepeatListWindow::refresh()
{
    // Read before the rows are filled: setItem() deletes the item it replaces, and the old section
    // with it.
    const int chosenRow = table_->currentRow();
    const QString chosen = chosenRow >= 0 && table_->item(chosenRow, 0)
                               ? table_->item(chosenRow, 0)->data(sectionRole).toString()
                               : QString();
    const QList<KeptRepeat> &repeats = commands_.book().all();
    table_->setRowCount(int(repeats.size()));
    for (int row = 0; row < repeats.size(); ++row) {
        const KeptRepeat &repeat = repeats[row];
        // The text is the last of repeatKeys(), so back() finds it even when the rule is
        // unreadable, and the user can still tell which repeat the row is.
        const QString text =
            repeat.rule ? firstLine(repeat.rule->text) : firstLine(repeat.stored.back().value_or(QString()));
        auto *textItem = new QTableWidgetItem(text);
        textItem->setData(sectionRole, repeat.section);
        table_->setItem(row, 0, textItem);
        table_->setItem(
            row, 1, new QTableWidgetItem(repeat.rule ? ruleInWords(*repeat.rule) : QStringLiteral("読めない繰り返し")));
        table_->setItem(
            row, 2,
            new QTableWidgetItem(repeat.rule ? repeat.rule->start.toString(QStringLiteral("yyyy/MM/dd")) : QString()));
        // The choice follows the repeat, not the row: if row 2 was chosen and the repeat in row 0
        // is deleted, row 1 becomes current.
        if (repeat.section == chosen)
            table_->setCurrentCell(row, 0);
    }
    // With no current row, as after the first filling, the first repeat is chosen so that the
    // buttons have something to act on.
    if (table_->currentRow() < 0 && table_->rowCount() > 0)
        table_->setCurrentCell(0, 0);
}

QString RepeatListWindow::chosenSection() const
{
    // currentRow() is -1 in an empty table, so both buttons end in this message there.
    const int row = table_->currentRow();
    if (row < 0 || !table_->item(row, 0))
        throw AppError(QStringLiteral("繰り返しの用事を一覧から選んでください。"));
    return table_->item(row, 0)->data(sectionRole).toString();
}

void RepeatListWindow::editClick()
{
    commands_.edit(chosenSection(), this);
}

void RepeatListWindow::deleteClick()
{
    commands_.remove(chosenSection());
}
