/*
 * Holds the merge window's texts for its two uses, a conflict copy and the calendar server, and
 * picks a choice's caption from them.
 */
#include "sync/conflict_wording.h"

ConflictWording ConflictWording::forCopy(const QString &copyName)
{
    // The braces fill the struct by position, so the texts must stay in the order its fields are
    // declared.
    return {QStringLiteral("同期のコピーを統合する"),
            QStringLiteral("「%1」は、同期ソフトが用事のファイルの横に残したコピーです。日ごとに見比べて、"
                           "用事のファイルにまとめます。コピーは名前の後ろに「.merged-日時」を付けて残します。")
                .arg(copyName),
            QStringLiteral("コピー"), QStringLiteral("コピーを採る"), QString()};
}

ConflictWording ConflictWording::forServer(const QString &notice)
{
    return {QStringLiteral("カレンダーサーバーと違う日を統合する"),
            QStringLiteral("カレンダーサーバーの予定と用事のファイルとで、どちらでも変わった日があります。"
                           "日ごとに見比べて、残すものを選んでください。選んだものが両方に残ります。"),
            QStringLiteral("サーバー"), QStringLiteral("サーバーのを採る"), notice};
}

QString ConflictWording::caption(ConflictChoice choice) const
{
    switch (choice) {
    case ConflictChoice::KeepThis:
        return QStringLiteral("こちらを残す");
    case ConflictChoice::TakeCopy:
        return takeOther;
    case ConflictChoice::KeepBoth:
        return QStringLiteral("両方を残す");
    }
    // Reached only by a value outside the three choices, which gets a null string.
    return {};
}
