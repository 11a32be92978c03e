#pragma once

#include "caldav/caldav_resources.h"
#include "caldav/caldav_result.h"
#include "sync/calendar_sync_plan.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

class CalDavClient;

// The server as one sync plans from it.
struct ServerReading {
    QMap<QString, ServerEvent> events; // href → event: every event of the calendar the plan needs to know
    QMap<QString, QByteArray> fetched; // href → the iCalendar bytes of the events read in this read
    QString token; // the calendar's sync token to record once everything read is recorded; empty: none
};

// The read phase of a sync: which events the calendar holds now and what the changed ones mean, in
// as few requests as can tell it. The members come from sync-collection with the last token (the
// changes since then, applied to the days the state knows), or, where the token is refused, from a
// sync-collection without one, or, where the server offers none, from a PROPFIND of the ETags. Then
// one multiget reads the events the state does not know at their ETag, and those whose errand the
// plan must see in full: the day's errand in the file is not the one the state agreed on (the plan
// compares them), or `alsoFetch` names them (a conflict's choice changes them). An event the state
// knows at the same ETag, for a day whose file errand is the one agreed, is taken from the state
// without a request. Nothing to read beyond the list: one request.
class CalendarServerRead {
public:
    using Done = std::function<void(const CalDavResult<ServerReading> &)>;

    // `client` must outlive the read; destroying the client first ends it without `done`.
    CalendarServerRead(CalDavClient &client, QUrl calendar);

    // `done` is called once, from the event loop.
    void start(const QString &token, const QMap<QString, SyncedDay> &known, const QMap<QString, QString> &errands,
               const QSet<QString> &alsoFetch, Done done);

private:
    void listChanges(const QString &token, QMap<QString, QString> members);
    void listAll();
    void readChanged(const QMap<QString, QString> &members);
    std::optional<ServerEvent> knownEvent(const QString &href, const QString &etag) const;
    void take(const QList<CalDavEvent> &events);

    CalDavClient &client_;
    QUrl calendar_;
    QString firstToken_;
    QMap<QString, SyncedDay> known_;
    QMap<QString, QString> sectionOfHref_;
    QMap<QString, QString> errands_;
    QSet<QString> alsoFetch_;
    Done done_;
    ServerReading reading_;
};
