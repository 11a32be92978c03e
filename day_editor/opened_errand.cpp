#include "day_editor/opened_errand.h"

#include "errand_file/errand_store.h"
#include "ui_common/message_box.h"

OpenedErrand::SaveResult OpenedErrand::save(const QString &section, const QString &text)
{
    if (!errands_.saveIfStill(section, errand_, text)) {
        const MessageBoxAnswer answer =
            boxes_.askQuestion(QStringLiteral("この日の用事はほかの場所で変更されています。上書きしますか？"),
                               {.yes = QStringLiteral("上書き"),
                                .no = QStringLiteral("読み込み"),
                                .cancel = QStringLiteral("キャンセル")});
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
