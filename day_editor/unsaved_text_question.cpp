#include "day_editor/unsaved_text_question.h"

#include "app/message_box.h"

bool UnsavedTextQuestion::ask(const std::function<void()> &save)
{
    switch (boxes_.askYesNoCancel(QStringLiteral("保存されていない変更があります。保存しますか？"))) {
    case MessageBoxAnswer::Yes:
        save();
        return true;
    case MessageBoxAnswer::No:
        return true;
    default:
        return false;
    }
}
