/*
 * Carries out changes to repeats with an optimistic check: a repeat is read first, and the book is
 * later given both that reading and the new state, so it can refuse if the kept one differs by
 * then. Adding and editing return as soon as the dialog is open, and the saving happens in the
 * callback handed to it. Deleting and skipping a day finish within the call. Failures leave as
 * AppError, for the caller to show.
 */
#include "repeat_editing/repeat_commands.h"

#include "errand_file/errand_preview.h"
#include "foundation/app_error.h"
#include "repeat_editing/repeat_dialog.h"
#include "repeat_rules/repeat_book.h"
#include "ui_common/message_box.h"

#include <algorithm>

namespace {

QString changedElsewhere()
{
    return QStringLiteral("この繰り返しの用事は、ほかで変更されたか削除されています。表示を読み直しました。");
}

QString unreadable()
{
    return QStringLiteral("この繰り返しの用事は、このプログラムでは読めない形で書かれているため、変更できません。");
}

// Returns a copy, which then serves as the expected state for replace() or remove(). A section no
// longer in the book throws.
KeptRepeat keptNow(const RepeatBook &book, const QString &section)
{
    std::optional<KeptRepeat> kept = book.find(section);
    if (!kept)
        throw AppError(changedElsewhere());
    return *kept;
}

} // namespace

RepeatCommands::RepeatCommands(RepeatBook &book, MessageBoxes &boxes, QObject *parent)
    : QObject(parent), book_(book), boxes_(boxes)
{
}

void RepeatCommands::add(QDate day, QWidget *window)
{
    RepeatRule rule;
    rule.start = day;
    auto *dialog = new RepeatDialog(
        rule, boxes_,
        [this](const RepeatRule &chosen) {
            // This runs after add() has returned, so this object must outlive the dialog.
            book_.add(chosen);
            emit changed();
        },
        window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RepeatCommands::edit(const QString &section, QWidget *window)
{
    const KeptRepeat kept = keptNow(book_, section);
    if (!kept.rule)
        throw AppError(unreadable());
    // `kept` is captured by value: the comparison at saving is with the repeat as it was when the
    // dialog opened, however long the user takes.
    auto *dialog = new RepeatDialog(
        *kept.rule, boxes_,
        [this, kept](const RepeatRule &chosen) {
            if (!book_.replace(kept, chosen)) {
                // The signal comes before the throw, so that the lists show the present state when
                // the message appears. The throw also keeps RepeatDialog from reaching accept(),
                // so it stays open.
                emit changed();
                throw AppError(changedElsewhere());
            }
            emit changed();
        },
        window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RepeatCommands::remove(const QString &section)
{
    const KeptRepeat kept = keptNow(book_, section);
    const QString name = kept.rule ? errandPreview(kept.rule->text).section(QLatin1Char('\n'), 0, 0)
                                   : QStringLiteral("読めない繰り返し");
    QuestionButtons buttons;
    buttons.yes = QStringLiteral("削除する");
    buttons.no = QString();
    buttons.cancelIsDefault = true;
    if (boxes_.askQuestion(QStringLiteral("繰り返しの用事「%1」を削除しますか？").arg(name), buttons) !=
        MessageBoxAnswer::Yes)
        return;
    // The question may have stood open for a while, so the reading from before it is what remove()
    // compares. `changed` is sent on failure too, to drop stale rows.
    const bool removed = book_.remove(kept);
    emit changed();
    if (!removed)
        throw AppError(changedElsewhere());
}

void RepeatCommands::skipDay(const QString &section, QDate day)
{
    const KeptRepeat kept = keptNow(book_, section);
    if (!kept.rule)
        throw AppError(unreadable());
    RepeatRule rule = *kept.rule;
    // A day is entered once and the list stays sorted: adding the 12th to the 5th and 20th gives
    // 5th, 12th, 20th.
    if (!rule.skippedDays.contains(day)) {
        rule.skippedDays.append(day);
        std::sort(rule.skippedDays.begin(), rule.skippedDays.end());
    }
    const bool saved = book_.replace(kept, rule);
    emit changed();
    if (!saved)
        throw AppError(changedElsewhere());
}
