#pragma once

#include <QString>
#include <functional>

class MessageBoxes;

// What the day editor last opened or saved, and the question asked before text that differs from it
// is replaced or dropped: 「保存されていない変更があります。保存しますか？」 with はい, いいえ and
// キャンセル.
class UnsavedTextQuestion {
public:
    explicit UnsavedTextQuestion(MessageBoxes &boxes) : boxes_(boxes) {}

    // The text as it was opened or saved.
    void remember(const QString &text) { savedText_ = text; }
    bool differs(const QString &text) const { return text != savedText_; }

    // Asks. はい runs `save` (which throws the write error when the save fails) and returns what it
    // returns: false when the user chose to keep the text unsaved after all. いいえ returns true: the
    // caller goes on and drops the text. キャンセル returns false: the caller leaves everything as it is.
    bool ask(const std::function<bool()> &save);

private:
    MessageBoxes &boxes_;
    QString savedText_;
};
