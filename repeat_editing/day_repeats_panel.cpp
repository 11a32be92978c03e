/*
 * Lists the repeats of one day and hands each button's action on to RepeatCommands with the
 * section of the chosen row. The panel keeps no copy of the repeats: showDay() stores the day, and
 * refresh() fills the list from the book. The click handlers do not refresh the list themselves;
 * they rely on the `changed` signal, which also brings in changes made through other windows that
 * share the same RepeatCommands.
 */
#include "repeat_editing/day_repeats_panel.h"

#include "errand_file/errand_preview.h"
#include "foundation/app_error.h"
#include "repeat_editing/repeat_commands.h"
#include "repeat_rules/repeat_book.h"
#include "repeat_rules/repeat_rule_words.h"
#include "ui_common/form_building.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each row carries its repeat's section under this role, since the visible text is only a
// shortened first line and may be the same for two repeats.
constexpr int sectionRole = Qt::UserRole;

} // namespace

DayRepeatsPanel::DayRepeatsPanel(RepeatCommands &commands, MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent), commands_(commands)
{
    setObjectName(QStringLiteral("dayRepeats"));
    auto *title = new QLabel(QStringLiteral("この日の繰り返しの用事"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("dayRepeatList"));
    list_->setAccessibleName(title->text());
    title->setBuddy(list_);

    // `member` refers to the pointer field itself, so each call fills in edit_, skipDay_ or
    // delete_. The handlers can throw AppError, for one when no row is chosen, so they are
    // connected through guarded().
    const auto button = [&](QPushButton *&member, const char *name, const QString &caption,
                            void (DayRepeatsPanel::*handler)()) {
        member = new QPushButton(caption, this);
        member->setObjectName(QString::fromLatin1(name));
        member->setAutoDefault(false);
        connect(member, &QPushButton::clicked, this, guarded(boxes, this, handler));
    };
    button(edit_, "editRepeat", QStringLiteral("編集…"), &DayRepeatsPanel::editClick);
    button(skipDay_, "skipRepeatDay", QStringLiteral("この日だけ休む"), &DayRepeatsPanel::skipDayClick);
    button(delete_, "deleteRepeat", QStringLiteral("削除"), &DayRepeatsPanel::deleteClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(edit_);
    buttons->addWidget(skipDay_);
    buttons->addWidget(delete_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(&commands_, &RepeatCommands::changed, this, &DayRepeatsPanel::refresh);
    hide();
}

void DayRepeatsPanel::showDay(QDate day)
{
    day_ = day;
    refresh();
}

void DayRepeatsPanel::refresh()
{
    // Read before clear(), which deletes the items and with them the current row.
    const QString chosen = list_->currentItem() ? list_->currentItem()->data(sectionRole).toString() : QString();
    list_->clear();
    if (day_.isValid()) {
        for (const RepeatOnDay &repeat : commands_.book().onDay(day_)) {
            auto *item = new QListWidgetItem(errandPreview(repeat.text).section(QLatin1Char('\n'), 0, 0), list_);
            item->setData(sectionRole, repeat.section);
            if (const std::optional<KeptRepeat> kept = commands_.book().find(repeat.section); kept && kept->rule)
                item->setToolTip(ruleInWords(*kept->rule));
            if (repeat.section == chosen)
                list_->setCurrentItem(item);
        }
    }
    // The chosen repeat may be gone, as after a delete or a change of day; the first row takes its
    // place, so the buttons have something to act on whenever the list has rows.
    if (!list_->currentItem() && list_->count() > 0)
        list_->setCurrentRow(0);
    setVisible(list_->count() > 0);
}

QString DayRepeatsPanel::chosenSection() const
{
    if (!list_->currentItem())
        throw AppError(QStringLiteral("繰り返しの用事を一覧から選んでください。"));
    return list_->currentItem()->data(sectionRole).toString();
}

void DayRepeatsPanel::editClick()
{
    commands_.edit(chosenSection(), window());
}

void DayRepeatsPanel::skipDayClick()
{
    commands_.skipDay(chosenSection(), day_);
}

void DayRepeatsPanel::deleteClick()
{
    commands_.remove(chosenSection());
}
