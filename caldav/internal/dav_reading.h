#pragma once

// Reading the client's answers: what the requests for calendars have in common.

#include "caldav/caldav_resources.h"
#include "caldav/caldav_result.h"
#include "caldav/internal/dav_request_bodies.h"
#include "caldav/internal/dav_transport.h"
#include "caldav/internal/multistatus.h"

// The multistatus of a PROPFIND or REPORT answer: a failure for any status but 207, or when the
// body cannot be read.
CalDavResult<Multistatus> multistatusOf(const CalDavResult<DavReply> &reply);

// `href` from an answer that came from `base`, as an absolute URL; an OtherServer failure when it
// names another server, since the user's password goes to none but the one they gave.
CalDavResult<QUrl> resolveHref(const QUrl &base, const QString &href);

// What discovery asks of a collection to tell whether it is a calendar, and to describe it.
QList<DavPropertyName> calendarProperties();

// The calendar `response` describes, at `href`; nullopt when it is no calendar or holds no events.
std::optional<CalDavCalendar> calendarFrom(const DavResponse &response, const QUrl &href);

// The request for `properties` of `url` and, with depth 1, of its members.
DavRequest propfindRequest(const QUrl &url, int depth, const QList<DavPropertyName> &properties);
