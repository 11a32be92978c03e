#pragma once

#include <QString>

class ErrandStore;
class MessageBoxes;

// The day's errand as the editor read it from the file when it opened the day, or last saved it: what
// a save expects to find stored. Another copy of the program or a sync tool may have changed the day
// since; then the save does not write over it unasked but asks
// 「この日の用事はほかの場所で変更されています。上書きしますか？」 with 上書き, 読み込み and キャンセル,
// showing under the question the errand stored now and the text typed, each under its label.
class OpenedErrand {
public:
    OpenedErrand(ErrandStore &errands, MessageBoxes &boxes) : errands_(errands), boxes_(boxes) {}

    // The errand as read from the file (ErrandStore::errandOf) or as saved.
    void remember(const QString &errand) { errand_ = errand; }
    const QString &errand() const { return errand_; }

    // What a save came to.
    enum class Outcome {
        Saved,      // `text` is stored, and is now the errand opened
        ShowStored, // 読み込み: nothing saved; the editor shows storedErrand, now the errand opened
        Kept,       // キャンセル: nothing saved; the editor keeps its text
    };
    struct SaveResult {
        Outcome outcome;
        QString storedErrand;
    };

    // Saves `text` as `section`'s errand when the day still holds the errand opened (checked under the
    // save's lock); otherwise asks, and 上書き saves over the other errand. Throws the write error.
    SaveResult save(const QString &section, const QString &text);

private:
    ErrandStore &errands_;
    MessageBoxes &boxes_;
    QString errand_;
};
