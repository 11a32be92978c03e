#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class MessageBoxes;
class QWidget;
class RepeatBook;

// What the user does to repeats, wherever a window offers it (the day editor, the list of repeats):
// add, edit, delete after a question, and skip one day. Each step reads the repeat as it is kept now
// and saves only if it still is when saved; a repeat that another copy of the program changed or
// deleted meanwhile is said in a box and left as that copy left it. `changed` follows every save.
class RepeatCommands : public QObject {
    Q_OBJECT
public:
    RepeatCommands(RepeatBook &book, MessageBoxes &boxes, QObject *parent = nullptr);

    RepeatBook &book() const { return book_; }

    // Opens 「繰り返しの用事」 over `window` for a new repeat that starts on `day`.
    void add(QDate day, QWidget *window);
    // Opens 「繰り返しの用事」 over `window` with the repeat kept under `section`. A repeat the program
    // cannot read is never opened (it is kept as it is): a box says so.
    void edit(const QString &section, QWidget *window);
    // Asks whether to delete the repeat, naming it, and deletes it on 削除する.
    void remove(const QString &section);
    // 「この日だけ休む」: the repeat no longer falls on `day`.
    void skipDay(const QString &section, QDate day);

signals:
    void changed();

private:
    RepeatBook &book_;
    MessageBoxes &boxes_;
};
