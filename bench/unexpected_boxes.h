#pragma once

// A benchmark's windows must never open a box: one that would is printed instead of waited for.

#include "app/message_box.h"

#include <cstdio>

class UnexpectedBoxes : public MessageBoxes {
protected:
    MessageBoxAnswer show(MessageBoxKind, const QString &, const QString &text, const QuestionButtons &) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        return MessageBoxAnswer::Ok;
    }
};
