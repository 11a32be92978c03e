/*
 * Builds the merge dialog from a plan and writes the user's choices back into that plan. The list
 * of differing days drives the view: a new current row fills the two texts and checks the radio
 * button for that day. A click on a radio button goes the other way, through the model into plan_,
 * and the model's dataChanged then refreshes the view. The buttons at the bottom only emit
 * signals; whoever opened the window reads plan() and calls setMerging around the work.
 */
#include "sync/conflict_copy_window.h"

#include "sync/conflict_days_model.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A read-only text that the keyboard reaches and a screen reader reads.
QPlainTextEdit *readOnlyText(QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own and would undo these.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the next control; otherwise the keyboard focus would stay caught in the
    // text.
    edit->setTabChangesFocus(true);
    edit->setMinimumHeight(72);
    return edit;
}

// A list of days, a row each, read by rows: every row as tall as one line, so that thousands of them
// are laid out at once.
QTableView *dayList(QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list instead of walking through its cells; the arrow keys move between the
    // days.
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // With a fixed height the view need not measure the contents of each row, which would be slow
    // with thousands of days.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    // The day column starts as wide as a sample date with two-digit month and day, plus a margin;
    // the user can still drag it.
    view->horizontalHeader()->resizeSection(
        0, view->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日(木)")) + 16);
    return view;
}

} // namespace

// The plan is passed on as a copy and not moved: arguments are evaluated in no fixed order, so a
// move could empty copyName before forCopy reads it.
ConflictCopyWindow::ConflictCopyWindow(ConflictCopies::Plan plan, QWidget *owner)
    : ConflictCopyWindow(plan, ConflictWording::forCopy(plan.copyName), owner)
{
}

ConflictCopyWindow::ConflictCopyWindow(ConflictCopies::Plan plan, ConflictWording wording, QWidget *owner)
    : QDialog(owner), plan_(std::move(plan)), wording_(std::move(wording))
{
    setObjectName(QStringLiteral("conflictMergeWindow"));
    setWindowTitle(wording_.title);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(wording_.intro, this);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    if (!plan_.merge.added.isEmpty()) {
        auto *heading = new QLabel(
            QStringLiteral("コピーにだけある日（%1日）: 用事のファイルに加えます").arg(plan_.merge.added.size()), this);
        // The model keeps iterators into plan_.merge.added, so that map must stay unchanged for as
        // long as the list is in use.
        auto *list = dayList(new AddedDaysModel(plan_.merge.added, this), this);
        list->setObjectName(QStringLiteral("addedDays"));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setAccessibleName(heading->text());
        heading->setBuddy(list);
        // The days that differ need the room more: the added ones are only to look through.
        if (!plan_.merge.conflicts.isEmpty())
            list->setMaximumHeight(120);
        layout->addWidget(heading);
        layout->addWidget(list, plan_.merge.conflicts.isEmpty() ? 1 : 0);
    }

    // Without conflicts the list, the texts and the radio buttons are never made and their
    // pointers stay null. showDay checks for that; showCurrentDay and chooseForSelectedDays are
    // reached only through connections made in conflictDays.
    if (!plan_.merge.conflicts.isEmpty())
        layout->addWidget(conflictDays(), 1);

    if (!wording_.notice.isEmpty()) {
        auto *notice = new QLabel(wording_.notice, this);
        notice->setObjectName(QStringLiteral("mergeNotice"));
        notice->setWordWrap(true);
        // Plain text, so that characters such as "<" in the notice appear as they are and are not
        // read as markup.
        notice->setTextFormat(Qt::PlainText);
        notice->setAccessibleName(wording_.notice);
        layout->addWidget(notice);
    }

    auto *buttons = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("mergeStatus"));
    buttons->addWidget(status_);
    buttons->addStretch();
    auto *merge = new QPushButton(QStringLiteral("統合する"), this);
    merge->setObjectName(QStringLiteral("mergeButton"));
    merge->setDefault(true);
    auto *later = new QPushButton(QStringLiteral("あとで"), this);
    later->setObjectName(QStringLiteral("laterButton"));
    buttons->addWidget(merge);
    buttons->addWidget(later);
    layout->addLayout(buttons);

    connect(merge, &QPushButton::clicked, this, &ConflictCopyWindow::mergeRequested);
    // あとで, Esc and closing the window all pass through reject(), so the merging check there covers
    // each of them, and postponed comes from the one rejected signal.
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &ConflictCopyWindow::postponed);
    resize(760, plan_.merge.conflicts.isEmpty() ? 360 : 600);
}

QWidget *ConflictCopyWindow::conflictDays()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *heading = new QLabel(
        QStringLiteral("両方で用事が違う日（%1日）: どちらを残すか選んでください").arg(plan_.merge.conflicts.size()),
        area);
    // The model works on plan_'s own list, not on a copy, so plan() has each choice as soon as it
    // is made.
    conflicts_ = new ConflictDaysModel(plan_.merge.conflicts, wording_, this);
    conflictList_ = dayList(conflicts_, area);
    conflictList_->setObjectName(QStringLiteral("conflictDays"));
    conflictList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    conflictList_->setAccessibleName(heading->text());
    // The two errands share the room; the day and the choice take what their words need.
    QHeaderView *columns = conflictList_->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(ConflictDaysModel::HereColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(ConflictDaysModel::CopyColumn, QHeaderView::Stretch);
    columns->resizeSection(ConflictDaysModel::ChoiceColumn,
                           conflictList_->fontMetrics().horizontalAdvance(wording_.caption(ConflictChoice::TakeCopy)) +
                               24);
    heading->setBuddy(conflictList_);
    layout->addWidget(heading);
    layout->addWidget(conflictList_, 3);

    dayBox_ = new QGroupBox(area);
    dayBox_->setObjectName(QStringLiteral("conflictDay"));
    auto *grid = new QGridLayout(dayBox_);
    here_ = readOnlyText(dayBox_);
    here_->setObjectName(QStringLiteral("here"));
    copy_ = readOnlyText(dayBox_);
    copy_->setObjectName(QStringLiteral("copy"));
    auto *hereCaption = new QLabel(QStringLiteral("この ファイル"), dayBox_);
    hereCaption->setObjectName(QStringLiteral("hereCaption"));
    auto *otherCaption = new QLabel(wording_.otherSide, dayBox_);
    otherCaption->setObjectName(QStringLiteral("otherSideCaption"));
    grid->addWidget(hereCaption, 0, 0);
    grid->addWidget(otherCaption, 0, 1);
    grid->addWidget(here_, 1, 0);
    grid->addWidget(copy_, 1, 1);

    auto *choiceRow = new QHBoxLayout;
    choices_ = new QButtonGroup(dayBox_);
    const std::pair<ConflictChoice, const char *> options[] = {
        {ConflictChoice::KeepThis, "keepThis"},
        {ConflictChoice::TakeCopy, "takeCopy"},
        {ConflictChoice::KeepBoth, "keepBoth"},
    };
    for (const auto &[choice, name] : options) {
        auto *button = new QRadioButton(wording_.caption(choice), dayBox_);
        button->setObjectName(QString::fromLatin1(name));
        // The button's id is the choice's enum value: idClicked casts it back, and showCurrentDay
        // compares it with the conflict's choice.
        choices_->addButton(button, int(choice));
        choiceRow->addWidget(button);
    }
    choiceRow->addStretch();
    auto *hint = new QLabel(QStringLiteral("選んだ日すべてに当てはまります（Ctrl+A ですべての日を選べます）"), dayBox_);
    hint->setObjectName(QStringLiteral("choiceHint"));
    choiceRow->addWidget(hint);
    grid->addLayout(choiceRow, 2, 0, 1, 2);
    layout->addWidget(dayBox_, 2);

    // Arrow keys and clicks both click the button, also the one already checked, which then applies
    // to the other selected days.
    connect(choices_, &QButtonGroup::idClicked, this,
            [this](int choice) { chooseForSelectedDays(ConflictChoice(choice)); });
    // Connected before the first row is made current below, so that this selection already reaches
    // the view.
    connect(conflictList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ConflictCopyWindow::showCurrentDay);
    connect(conflicts_, &QAbstractItemModel::dataChanged, this, &ConflictCopyWindow::showCurrentDay);
    // Row 0 exists, as the constructor calls this only when there are conflicts.
    conflictList_->selectionModel()->setCurrentIndex(conflicts_->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    showCurrentDay();
    return area;
}

void ConflictCopyWindow::showDay(const QString &section)
{
    // A day that is only added, or not in the plan, has no row here, and the selection stays as it
    // was.
    if (!conflicts_ || conflicts_->rowOf(section) < 0)
        return;
    const QModelIndex index = conflicts_->index(conflicts_->rowOf(section), 0);
    conflictList_->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    conflictList_->scrollTo(index);
}

void ConflictCopyWindow::showCurrentDay()
{
    const QModelIndex current = conflictList_->currentIndex();
    if (!current.isValid())
        return;
    const ErrandConflict &conflict = conflicts_->conflict(current.row());
    const QString day = conflictDayName(conflict.section);
    dayBox_->setTitle(day);
    if (here_->toPlainText() != conflict.here)
        here_->setPlainText(conflict.here);
    if (copy_->toPlainText() != conflict.copy)
        copy_->setPlainText(conflict.copy);
    here_->setAccessibleName(QStringLiteral("%1 この ファイル の用事").arg(day));
    copy_->setAccessibleName(QStringLiteral("%1 %2 の用事").arg(day, wording_.otherSide));
    // The day is put into each button's accessible name, so that a screen reader tells which day
    // the choice belongs to.
    for (QAbstractButton *button : choices_->buttons()) {
        button->setAccessibleName(QStringLiteral("%1 %2").arg(day, button->text()));
        // setChecked does not emit clicked, so showing a day never runs chooseForSelectedDays. If
        // it did, moving to another day would write that day's choice to the whole selection.
        if (choices_->id(button) == int(conflict.choice))
            button->setChecked(true);
    }
}

void ConflictCopyWindow::chooseForSelectedDays(ConflictChoice choice)
{
    QList<int> rows;
    for (const QModelIndex &row : conflictList_->selectionModel()->selectedRows())
        rows << row.row();
    // The current day counts even when Ctrl+click has taken it out of the selection, because its
    // errands are the ones shown beside the buttons. With rows 2 and 5 selected and row 7 current,
    // all three get the choice. Without a current row this is -1 and adds nothing.
    const int current = conflictList_->currentIndex().row();
    if (current >= 0 && !rows.contains(current))
        rows << current;
    conflicts_->choose(rows, choice);
}

void ConflictCopyWindow::reject()
{
    // While merging, the request is dropped: the dialog stays open and postponed is not emitted.
    if (!merging_)
        QDialog::reject();
}

void ConflictCopyWindow::setMerging(bool merging)
{
    merging_ = merging;
    // Direct children are enough, since disabling a widget disables what it contains. The status
    // label is left out so that its message is not greyed.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != status_)
            child->setEnabled(!merging);
    status_->setText(merging ? QStringLiteral("統合しています…") : QString());
}
