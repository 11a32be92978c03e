#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

// The XML bodies of the client's WebDAV and CalDAV requests (RFC 4918, 4791, 6578), UTF-8.

// A property to ask for: its namespace and local name.
using DavPropertyName = std::pair<QStringView, QStringView>;

QByteArray propfindBody(const QList<DavPropertyName> &properties);

// sync-level 1 with the members' ETags; an empty token asks for everything (the initial sync).
QByteArray syncCollectionBody(const QString &token);

// The ETags and calendar data of `hrefs` (each sent as its path, which the server resolves).
QByteArray calendarMultigetBody(const QList<QUrl> &hrefs);

// A calendar for events, named `displayName`.
QByteArray mkcalendarBody(const QString &displayName);
