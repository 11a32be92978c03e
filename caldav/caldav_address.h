#pragma once

#include "caldav/caldav_failure.h"

#include <QString>
#include <QUrl>
#include <optional>

// Where the client may send a request. Passwords and events travel only encrypted (https://), except to
// this machine itself, whose plain http:// nobody else can read; and they go to no server other than
// the one the user named.
namespace CalDavAddress {

// The URL the user means by `typed`: as it is, with https:// put in front when no scheme was given.
// nullopt when it is not a URL at all.
std::optional<QUrl> fromUserText(const QString &typed);

// Why a request may not go to `url`, or nullopt when it may: a scheme other than https and http, or
// http to a host other than the loopback (127.0.0.0/8, ::1, localhost).
std::optional<CalDavFailure> refusalOf(const QUrl &url);

// Whether `a` and `b` have the same scheme, host and port (the default port counts as given).
bool sameServer(const QUrl &a, const QUrl &b);

// Whether two collection or item URLs name the same resource, a trailing slash aside.
bool sameResource(const QUrl &a, const QUrl &b);

} // namespace CalDavAddress
