#pragma once

#include "sync/conflict_copy_plan.h"

#include <QString>

// The words of the merge window, which merges either a conflict copy's days into the errand file or,
// after a sync with the calendar server, the days the server and the file hold differently. The window
// is the same; what the right-hand side is called, and so one choice's caption, differ.
struct ConflictWording {
    QString title;
    QString intro;
    QString otherSide; // the right-hand side: 「コピー」 or 「サーバー」
    QString takeOther; // ConflictChoice::TakeCopy's caption: 「コピーを採る」 or 「サーバーのを採る」
    QString notice;    // what the merge will do beyond the choices, said beside 統合する; empty for nothing

    // The conflict copy named `copyName`.
    static ConflictWording forCopy(const QString &copyName);
    // The calendar server, with `notice` (secondEventsNotice()).
    static ConflictWording forServer(const QString &notice);

    // The words for `choice`, as its button and the list say it.
    QString caption(ConflictChoice choice) const;
};
