#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through showMessageBox, so that tests can replace the
// modal box with a recorder and never block.
enum class MessageBoxKind {
    Plain, // the handlers' own boxes: no icon
    Error, // the default error display: error icon
};

using MessageBoxFunction = std::function<void(MessageBoxKind kind, const QString &caption, const QString &text)>;

// Shows a modal box with the application title as caption and one OK button.
void showMessageBox(MessageBoxKind kind, const QString &text);

// Replaces the box (tests install a recorder); an empty function restores the real modal box.
void setMessageBoxFunction(MessageBoxFunction function);
