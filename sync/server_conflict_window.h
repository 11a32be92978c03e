#pragma once

#include "sync/conflict_copy_plan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class ConflictCopyWindow;
class QWidget;

// A day that the file and the calendar server hold differently, for the user to decide.
struct ServerConflictDay {
    QString section;    // "YYYYMMDD"
    QString here;       // the file's errand, empty for none
    QStringList server; // the errands of the day's events on the server, in their order; none when deleted there
};

// What the merge deletes on the server beyond the choices: a day holds one event, so a second (and any
// further) event of a day goes, whichever is chosen, its text kept only where the choice keeps it.
// 「2026年12月15日(火)の2つ目の予定はサーバーから削除されます」, a line a day (a few days named, the rest
// counted); empty when no day has more than one event.
QString secondEventsNotice(const QList<ServerConflictDay> &days);

// Opens the merge window in the server's words for `days` (in any order), every day on こちらを残す. On
// 統合する, `chosen` is called once with each day's choice (section → choice) and the window closes; あとで
// and closing it leave every day as it is, for the next sync to ask again. The server's errands of a
// day show as one text, joined by an empty line, which is what サーバーのを採る keeps. The window deletes
// itself once closed.
ConflictCopyWindow *openServerConflictWindow(const QList<ServerConflictDay> &days, QWidget *owner,
                                             std::function<void(const QMap<QString, ConflictChoice> &)> chosen);
