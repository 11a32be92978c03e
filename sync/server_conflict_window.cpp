/*
 * Lets the user decide the days on which the file and the server differ, by reusing the conflict
 * copy window. The days become a sorted merge plan, shown with wording that includes a notice of
 * the surplus events to be deleted. When the user asks for the merge, the choices are read back
 * from the window's plan and given to the caller's function.
 */
#include "sync/server_conflict_window.h"

#include "sync/conflict_copy_window.h"
#include "sync/conflict_days_model.h"

#include <algorithm>

namespace {

// How many days the notice names before it counts the rest.
constexpr qsizetype daysNamed = 5;

QString joined(const QStringList &errands)
{
    return errands.join(QStringLiteral("\n\n"));
}

} // namespace

QString secondEventsNotice(const QList<ServerConflictDay> &days)
{
    QList<ServerConflictDay> twoOrMore;
    std::copy_if(days.begin(), days.end(), std::back_inserter(twoOrMore),
                 [](const ServerConflictDay &day) { return day.server.size() > 1; });
    // Sections are YYYYMMDD, so text order is date order.
    std::sort(twoOrMore.begin(), twoOrMore.end(),
              [](const ServerConflictDay &a, const ServerConflictDay &b) { return a.section < b.section; });
    QStringList lines;
    // first() must not be asked for more than the list holds, hence the minimum.
    for (const ServerConflictDay &day : twoOrMore.first(std::min(daysNamed, twoOrMore.size()))) {
        // Two events name only the second; four events give the range from the second to the
        // fourth.
        const QString which =
            day.server.size() == 2 ? QStringLiteral("2つ目") : QStringLiteral("2つ目から%1つ目").arg(day.server.size());
        lines << QStringLiteral("%1の%2の予定はサーバーから削除されます").arg(conflictDayName(day.section), which);
    }
    // Seven such days give five named lines and one that counts the other two.
    if (twoOrMore.size() > daysNamed)
        lines << QStringLiteral("ほかに%1日、2つ目からの予定がサーバーから削除されます")
                     .arg(twoOrMore.size() - daysNamed);
    return lines.join(u'\n');
}

ConflictCopyWindow *openServerConflictWindow(const QList<ServerConflictDay> &days, QWidget *owner,
                                             std::function<void(const QMap<QString, ConflictChoice> &)> chosen)
{
    ConflictCopies::Plan plan;
    for (const ServerConflictDay &day : days)
        plan.merge.conflicts.append({day.section, day.here, joined(day.server), ConflictChoice::KeepThis});
    // The window finds a day by its section in a sorted list.
    std::sort(plan.merge.conflicts.begin(), plan.merge.conflicts.end(),
              [](const ErrandConflict &a, const ErrandConflict &b) { return a.section < b.section; });

    auto *window = new ConflictCopyWindow(std::move(plan), ConflictWording::forServer(secondEventsNotice(days)), owner);
    window->setObjectName(QStringLiteral("serverConflictWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // With the window as context, the connection ends when the window is destroyed.
    QObject::connect(window, &ConflictCopyWindow::mergeRequested, window, [window, chosen = std::move(chosen)] {
        QMap<QString, ConflictChoice> choices;
        // The local plan was moved into the window, whose copy is the one that carries the user's
        // choices.
        for (const ErrandConflict &conflict : window->plan().merge.conflicts)
            choices.insert(conflict.section, conflict.choice);
        chosen(choices);
        window->accept();
    });
    // show() does not wait, so the caller gets the window back before anything is chosen.
    window->show();
    return window;
}
