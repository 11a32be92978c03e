#pragma once

// Message boxes recorded instead of shown, answering questions as the test tells.

#include "ui_common/message_box.h"

#include <QList>
#include <QStringList>
#include <functional>

struct RecordedBox {
    MessageBoxKind kind;
    QString caption;
    QString text;
    // A question's button captions, in their order; empty for a box with OK alone.
    QStringList buttons;
    // What the box shows under its text, if anything.
    QString details;
};

class MessageBoxRecorder : public MessageBoxes {
public:
    QStringList texts() const
    {
        QStringList result;
        for (const RecordedBox &box : boxes)
            result << box.text;
        return result;
    }

    QList<RecordedBox> boxes;
    // How every question is answered.
    MessageBoxAnswer questionAnswer = MessageBoxAnswer::Cancel;
    // Called with each box as it opens, for tests that need to know what happened before it.
    std::function<void(const RecordedBox &)> onBox;

protected:
    MessageBoxAnswer show(MessageBoxKind kind, const QString &caption, const QString &text,
                          const QuestionButtons &buttons, const QString &details) override
    {
        const bool question = kind == MessageBoxKind::Question;
        boxes.append({kind, caption, text,
                      question ? QStringList{buttons.yes, buttons.no, buttons.cancel} : QStringList(), details});
        if (onBox)
            onBox(boxes.last());
        return question ? questionAnswer : MessageBoxAnswer::Ok;
    }
};
