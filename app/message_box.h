#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through one replaceable function, so that tests can
// replace the modal box with a recorder that answers, and never block.
enum class MessageBoxKind {
    Plain,    // the handlers' own boxes: no icon, OK
    Error,    // the default error display: error icon, OK
    Question, // a question: はい, いいえ and キャンセル
};

enum class MessageBoxAnswer { Ok, Yes, No, Cancel };

using MessageBoxFunction =
    std::function<MessageBoxAnswer(MessageBoxKind kind, const QString &caption, const QString &text)>;

// Shows a modal box with the application title as caption and one OK button.
void showMessageBox(MessageBoxKind kind, const QString &text);

// Asks a question with はい, いいえ and キャンセル; closing the box answers キャンセル.
MessageBoxAnswer askYesNoCancel(const QString &text);

// Replaces the box (tests install a recorder); an empty function restores the real modal box.
void setMessageBoxFunction(MessageBoxFunction function);
