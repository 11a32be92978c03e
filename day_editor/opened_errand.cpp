#include "day_editor/opened_errand.h"

#include "errand_file/errand_store.h"
#include "ui_common/message_box.h"

#include <QStringList>

namespace {

// An errand as the question shows it: its first lines, so that a long one cannot push the buttons
// off the screen, and a word for none.
QString excerpt(const QString &errand)
{
    constexpr int maximumLines = 10;
    constexpr int maximumCharacters = 400;
    if (errand.isEmpty())
        return QStringLiteral("（なし）");
    QString lines = QString(errand).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString shown = lines.section(QLatin1Char('\n'), 0, maximumLines - 1).left(maximumCharacters);
    return shown.size() < lines.size() ? shown + QStringLiteral("…") : shown;
}

// Both texts, each under what it is: what the user chooses between.
QString bothErrands(const QString &stored, const QString &typed)
{
    return QStringList{QStringLiteral("保存されている用事："), excerpt(stored), QString(),
                       QStringLiteral("入力した用事："), excerpt(typed)}
        .join(QLatin1Char('\n'));
}

} // namespace

OpenedErrand::SaveResult OpenedErrand::save(const QString &section, const QString &text)
{
    if (!errands_.saveIfStill(section, errand_, text)) {
        const MessageBoxAnswer answer = boxes_.askQuestion(
            QStringLiteral("この日の用事はほかの場所で変更されています。上書きしますか？"),
            {.yes = QStringLiteral("上書き"), .no = QStringLiteral("読み込み"), .cancel = QStringLiteral("キャンセル")},
            bothErrands(errands_.errandOf(section), text));
        switch (answer) {
        case MessageBoxAnswer::Yes:
            errands_.save(section, text);
            break;
        case MessageBoxAnswer::No:
            // Read after the answer: the errand stored when the user chose, not when the box opened.
            errand_ = errands_.errandOf(section);
            return {Outcome::ShowStored, errand_};
        default:
            return {Outcome::Kept, {}};
        }
    }
    // Values read back exactly as saved (errand_store.h), so the text is what the file holds now.
    errand_ = text;
    return {Outcome::Saved, {}};
}
