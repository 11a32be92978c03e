/*
 * Turns the three-way answer into go on or stay; any answer but Yes and No means stay.
 */
#include "day_editor/unsaved_text_question.h"

#include "ui_common/message_box.h"

bool UnsavedTextQuestion::ask(const std::function<bool()> &save)
{
    switch (boxes_.askYesNoCancel(QStringLiteral("保存されていない変更があります。保存しますか？"))) {
    case MessageBoxAnswer::Yes:
        return save();
    case MessageBoxAnswer::No:
        return true;
    default:
        return false;
    }
}
