#pragma once

#include <QString>

// Every message box of the program goes through one MessageBoxes object, which the windows and the
// handler guard are given: the program's shows modal boxes, and tests hand in a recorder that answers
// as told, so that no test blocks.
enum class MessageBoxKind {
    Plain,    // the handlers' own boxes: no icon, OK
    Error,    // the default error display: error icon, OK
    Question, // a question: はい, いいえ and キャンセル
};

enum class MessageBoxAnswer { Ok, Yes, No, Cancel };

// The captions of a question's three buttons: the first answers Yes and is the default, the second
// answers No, the third (and closing the box, Escape) answers Cancel. A question without a No has the
// empty text there and two buttons; one whose Yes cannot be undone (a deletion) makes Cancel the
// default, so that Enter pressed once too often deletes nothing.
struct QuestionButtons {
    QString yes = QStringLiteral("はい");
    QString no = QStringLiteral("いいえ");
    QString cancel = QStringLiteral("キャンセル");
    bool cancelIsDefault = false;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Shows a modal box with the application title as caption and one OK button.
    void showMessageBox(MessageBoxKind kind, const QString &text);

    // Asks a question with はい, いいえ and キャンセル; closing the box answers キャンセル.
    MessageBoxAnswer askYesNoCancel(const QString &text);

    // Asks a question with three buttons of the given captions, answered as QuestionButtons says.
    // `details`, plain text where given, is shown under the question as it is written (line breaks
    // "\n"): what the user needs to see to answer.
    MessageBoxAnswer askQuestion(const QString &text, const QuestionButtons &buttons,
                                 const QString &details = QString());

protected:
    // Shows one box and waits for its answer (Ok for a box that only informs). `buttons` are the
    // captions of a Question's buttons; other boxes have OK alone. `details` is empty, or plain text
    // shown under `text`.
    virtual MessageBoxAnswer show(MessageBoxKind kind, const QString &caption, const QString &text,
                                  const QuestionButtons &buttons, const QString &details);
};
