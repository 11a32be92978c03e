#include "sync/conflict_copy_window.h"

#include "calendar_rules/day_key.h"
#include "foundation/text_conversions.h"

#include <QButtonGroup>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// 「2026年12月15日(火)」: the day as the window and a screen reader name it.
QString dayName(const QString &section)
{
    return FormatDateTime(QStringLiteral("yyyy年m月d日(aaa)"), dayOfKey(section));
}

// A read-only text that the keyboard reaches and a screen reader reads, named by what it holds.
QPlainTextEdit *readOnlyText(const QString &text, const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(text, parent);
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(name);
    edit->setMinimumHeight(72);
    return edit;
}

} // namespace

ConflictCopyWindow::ConflictCopyWindow(ConflictCopies::Plan plan, QWidget *owner)
    : QDialog(owner), plan_(std::move(plan))
{
    setObjectName(QStringLiteral("conflictMergeWindow"));
    setWindowTitle(QStringLiteral("同期のコピーを統合する"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);

    auto *intro =
        new QLabel(QStringLiteral("「%1」は、同期ソフトが用事のファイルの横に残したコピーです。日ごとに見比べて、"
                                  "用事のファイルにまとめます。コピーは名前の後ろに「.merged-日時」を付けて残します。")
                       .arg(plan_.copyName),
                   this);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    if (!plan_.merge.added.isEmpty()) {
        QStringList days;
        for (auto day = plan_.merge.added.cbegin(); day != plan_.merge.added.cend(); ++day)
            days << dayName(day.key()) + u'\n' + day.value();
        auto *heading = new QLabel(
            QStringLiteral("コピーにだけある日（%1日）: 用事のファイルに加えます").arg(plan_.merge.added.size()), this);
        auto *list = readOnlyText(days.join(QStringLiteral("\n\n")), heading->text(), this);
        list->setObjectName(QStringLiteral("addedDays"));
        heading->setBuddy(list);
        // The days that differ need the room more: the added ones are only to look through.
        if (!plan_.merge.conflicts.isEmpty())
            list->setMaximumHeight(120);
        layout->addWidget(heading);
        layout->addWidget(list);
    }

    if (!plan_.merge.conflicts.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("両方で用事が違う日（%1日）: どちらを残すか選んでください")
                                         .arg(plan_.merge.conflicts.size()),
                                     this));
        auto *days = new QWidget;
        auto *daysLayout = new QVBoxLayout(days);
        for (qsizetype index = 0; index < plan_.merge.conflicts.size(); ++index)
            daysLayout->addWidget(conflictBox(index));
        daysLayout->addStretch();
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("conflictDays"));
        scroll->setWidgetResizable(true);
        scroll->setWidget(days);
        layout->addWidget(scroll, 1);
    }

    auto *buttons = new QHBoxLayout;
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
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &ConflictCopyWindow::postponed);
    resize(720, plan_.merge.conflicts.isEmpty() ? 360 : 560);
}

QWidget *ConflictCopyWindow::conflictBox(qsizetype index)
{
    const ErrandConflict &conflict = plan_.merge.conflicts[index];
    const QString day = dayName(conflict.section);
    auto *box = new QGroupBox(day);
    box->setObjectName(QStringLiteral("conflict_") + conflict.section);
    auto *grid = new QGridLayout(box);

    const QString hereCaption = QStringLiteral("この ファイル");
    const QString copyCaption = QStringLiteral("コピー");
    auto *here = readOnlyText(conflict.here, QStringLiteral("%1 %2 の用事").arg(day, hereCaption), box);
    here->setObjectName(QStringLiteral("here_") + conflict.section);
    auto *copy = readOnlyText(conflict.copy, QStringLiteral("%1 %2 の用事").arg(day, copyCaption), box);
    copy->setObjectName(QStringLiteral("copy_") + conflict.section);
    grid->addWidget(new QLabel(hereCaption, box), 0, 0);
    grid->addWidget(new QLabel(copyCaption, box), 0, 1);
    grid->addWidget(here, 1, 0);
    grid->addWidget(copy, 1, 1);

    auto *choices = new QHBoxLayout;
    auto *group = new QButtonGroup(box);
    const std::pair<ConflictChoice, QString> options[] = {
        {ConflictChoice::KeepThis, QStringLiteral("こちらを残す")},
        {ConflictChoice::TakeCopy, QStringLiteral("コピーを採る")},
        {ConflictChoice::KeepBoth, QStringLiteral("両方を残す")},
    };
    const char *names[] = {"keepThis_", "takeCopy_", "keepBoth_"};
    for (int option = 0; option < 3; ++option) {
        const auto &[choice, caption] = options[option];
        auto *button = new QRadioButton(caption, box);
        button->setObjectName(QString::fromLatin1(names[option]) + conflict.section);
        button->setAccessibleName(QStringLiteral("%1 %2").arg(day, caption));
        button->setChecked(choice == conflict.choice);
        group->addButton(button);
        choices->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, index, choice](bool checked) {
            if (checked)
                plan_.merge.conflicts[index].choice = choice;
        });
    }
    choices->addStretch();
    grid->addLayout(choices, 2, 0, 1, 2);
    return box;
}
