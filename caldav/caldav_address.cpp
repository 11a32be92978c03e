/*
 * Turns typed text into a URL, decides whether a request may go to it, and compares URLs by server
 * or by resource. sameResource() builds on sameServer(), so equal paths on different ports are
 * still different resources. The functions work only on their arguments and send nothing.
 */
#include "caldav/caldav_address.h"

#include <QHostAddress>

namespace {

bool isLoopback(const QString &host)
{
    if (host.compare(u"localhost"_qs, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int defaultPort(const QUrl &url)
{
    return url.scheme() == u"http"_qs ? 80 : 443;
}

QString pathWithoutTrailingSlash(const QUrl &url)
{
    // Decoding first makes two spellings of one path equal, such as /a%40b and /a@b. A bare / ends
    // up empty, like no path at all.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

std::optional<QUrl> CalDavAddress::fromUserText(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Without a scheme QUrl would read "example.com" as a relative path.
    const QUrl url(trimmed.contains(u"://"_qs) ? trimmed : u"https://"_qs + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<CalDavFailure> CalDavAddress::refusalOf(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return CalDavFailure::invalidAddress(url.toDisplayString());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_qs)
        return std::nullopt;
    if (scheme == u"http"_qs)
        return isLoopback(url.host()) ? std::nullopt : std::optional(CalDavFailure::insecureAddress(url.host()));
    return CalDavFailure::invalidAddress(url.toDisplayString());
}

bool CalDavAddress::sameServer(const QUrl &a, const QUrl &b)
{
    // A missing port is filled in from the scheme, so https without a port equals https on 443 but
    // not on 8443.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool CalDavAddress::sameResource(const QUrl &a, const QUrl &b)
{
    return sameServer(a, b) && pathWithoutTrailingSlash(a) == pathWithoutTrailingSlash(b);
}
