#pragma once

#include "caldav/caldav_resources.h"
#include "caldav/caldav_result.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class DavTransport;
struct DavReply;
struct DavResponse;
struct Multistatus;

// Finds the user's calendars from the address they typed, one request at a time:
//   the address (its root: /.well-known/caldav, RFC 6764, then the root itself)
//   -> its current-user-principal -> the principal's calendar-home-set
//   -> the home's members that are calendars for events.
// An address that is a calendar, a principal or a home set starts further along. The discovery is a
// child of its parent for as long as it runs, and deletes itself when it has called `done`.
class CalendarDiscovery : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const CalDavResult<CalDavDiscovery> &)>;

    CalendarDiscovery(DavTransport *transport, Done done, QObject *parent);

    void start(const QUrl &address);

private:
    void lookAt(const QUrl &url, const std::optional<QUrl> &fallback);
    void readAddressAnswer(const QUrl &base, const Multistatus &answer);
    void askForHome(const QUrl &principal);
    void listHome(const QUrl &home);
    // Resolves the first of `hrefs` against `base` and goes on with it.
    void follow(const QUrl &base, const QStringList &hrefs, void (CalendarDiscovery::*next)(const QUrl &));
    void finish(const CalDavResult<CalDavDiscovery> &result);

    DavTransport *transport_;
    Done done_;
};
