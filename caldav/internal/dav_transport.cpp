/*
 * Carries each request from send() to its one `done`, keeping its state in pending_ under the
 * current QNetworkReply. issue() starts a reply and connects its signals, collect() gathers the
 * body as it arrives, and finish() takes the entry out and decides between a failure, a redirect
 * and an answer. A redirect goes back through issue() with the same entry and a new reply.
 * Aborting a reply runs finish() at once, so flags must be set before an abort and references into
 * pending_ must not be used after it.
 */
#include "caldav/internal/dav_transport.h"

#include "caldav/caldav_address.h"
#include "caldav/internal/tls_problem_words.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int redirectLimit = 5;
// A server silent this long is taken as gone; a large answer still arriving is not silent.
constexpr int silenceLimitMs = 60'000;

// The failure for a request that ended without a usable answer.
CalDavFailure failureWithoutAnswer(QNetworkReply::NetworkError error, const QList<QSslError> &sslErrors)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return CalDavFailure::cannotConnect(u"接続を拒否されました"_qs);
    case QNetworkReply::HostNotFoundError:
        return CalDavFailure::cannotConnect(u"サーバーの名前が見つかりません"_qs);
    case QNetworkReply::RemoteHostClosedError:
        return CalDavFailure::cannotConnect(u"サーバーが接続を切りました"_qs);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // what Qt's transfer timeout gives; our own aborts are known
        return CalDavFailure::timeout();
    case QNetworkReply::SslHandshakeFailedError:
        return CalDavFailure::tlsError(tlsProblemWords(sslErrors));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return CalDavFailure::cannotConnect(u"ネットワークにつながっていません"_qs);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return CalDavFailure::cannotConnect(u"プロキシを通れません"_qs);
    default:
        return CalDavFailure::cannotConnect(u"通信が途中で失敗しました"_qs);
    }
}

// Whether the reply broke below HTTP (the connection, TLS, a proxy, the protocol), so that even a
// status it may carry comes with a partial body. Qt's codes 201-299 and 401-499 are HTTP statuses.
bool brokeBelowHttp(QNetworkReply::NetworkError error)
{
    // HostNotFoundError (3) counts as broken, while ContentNotFoundError (203) does not, so a 404
    // still reaches `done` as an ordinary reply.
    return error != QNetworkReply::NoError &&
           (error < 200 || (error >= 300 && error < 400) || error == QNetworkReply::UnknownNetworkError ||
            error == QNetworkReply::UnknownProxyError);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

DavTransport::DavTransport(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), manager_(manager ? manager : new QNetworkAccessManager(this))
{
    // The signal belongs to the manager, not to one reply, so it also comes for requests this
    // transport did not send.
    connect(manager_, &QNetworkAccessManager::authenticationRequired, this, &DavTransport::answerChallenge);
}

DavTransport::~DavTransport()
{
    for (auto &[reply, pending] : pending_) {
        // abort() emits finished at once. Still connected, finish() would take entries out of the
        // map this loop walks, and would call `done`.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void DavTransport::setCredentials(const QString &user, const QString &password)
{
    // Clearing the cache also drops the manager's open connections, so setting the same
    // credentials again leaves it alone.
    if (user == user_ && password == password_)
        return;
    user_ = user;
    password_ = password;
    // The manager would otherwise keep sending the credentials that worked before.
    manager_->clearAccessCache();
}

void DavTransport::send(DavRequest request, Done done)
{
    if (const std::optional<CalDavFailure> refusal = CalDavAddress::refusalOf(request.url)) {
        // Queued so that `done` does not run inside send(); with `this` as context, the call is
        // dropped if the transport is destroyed first.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), failure = *refusal] { done(failure); }, Qt::QueuedConnection);
        return;
    }
    Pending pending;
    pending.request = std::move(request);
    pending.done = std::move(done);
    issue(std::move(pending));
}

void DavTransport::issue(Pending pending)
{
    QNetworkRequest request(pending.request.url);
    // Qt 6 would follow redirects by itself; set to manual, the 3xx answer reaches finish(), where
    // followRedirect can check the target before anything is sent there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(silenceLimitMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("hibinowa"));
    if (!pending.request.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, pending.request.contentType);
    for (const auto &[name, value] : pending.request.headers)
        request.setRawHeader(name, value);

    QNetworkReply *reply = manager_->sendCustomRequest(request, pending.request.method, pending.request.body);
    // The entry has to exist before a handler runs, since the handlers look it up with at(), which
    // throws for an unknown reply.
    pending_.emplace(reply, std::move(pending));
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { checkAnnouncedLength(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { collect(reply); });
    // The errors are only kept for the failure's wording. Nothing here ignores them, so the
    // handshake still fails.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError> &errors) { pending_.at(reply).sslErrors = errors; });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void DavTransport::checkAnnouncedLength(QNetworkReply *reply)
{
    // A server that sends no Content-Length leaves this invalid, and collect() enforces the limit
    // instead. An announced length equal to the limit is still let through.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > responseLimit_)
        cutOff(reply);
}

void DavTransport::collect(QNetworkReply *reply)
{
    Pending &pending = pending_.at(reply);
    pending.body += reply->readAll();
    if (pending.body.size() > responseLimit_)
        cutOff(reply);
}

void DavTransport::cutOff(QNetworkReply *reply)
{
    Pending &pending = pending_.at(reply);
    // Set before the abort, because finish() runs inside it and would otherwise take the cancelled
    // reply for a timeout.
    pending.cutOff = true;
    pending.body.clear();
    reply->abort(); // finishes the reply at once: `pending` is gone after this line
}

void DavTransport::answerChallenge(QNetworkReply *reply, QAuthenticator *authenticator)
{
    const auto found = pending_.find(reply);
    if (found == pending_.end())
        return; // a request of someone else sharing the manager
    // Asked again for the same request: the server refused the password. Leaving the authenticator
    // empty ends the request with its 401.
    if (found->second.askedForPassword || user_.isEmpty())
        return;
    // One answer per reply: a second challenge finds the flag set and gets nothing. followRedirect
    // clears it, since the next address may ask afresh.
    found->second.askedForPassword = true;
    authenticator->setUser(user_);
    authenticator->setPassword(password_);
}

void DavTransport::finish(QNetworkReply *reply)
{
    // Taken out of the map before `done` runs, so that `done` may send another request and change
    // the map freely.
    auto node = pending_.extract(reply);
    Pending pending = std::move(node.mapped());
    // Deferred, because this runs inside the reply's own signal and the reply is still read below.
    reply->deleteLater();
    // Picks up bytes that came without a readyRead and checks the limit once more. An aborted
    // reply is already closed and has nothing to read.
    if (!pending.cutOff && reply->isOpen()) {
        pending.body += reply->readAll();
        pending.cutOff = pending.body.size() > responseLimit_;
    }
    if (pending.cutOff)
        return pending.done(CalDavFailure::responseTooLarge(responseLimit_));
    // Tested before the status: a connection lost halfway through a 200 still carries the 200, but
    // its body is incomplete.
    if (brokeBelowHttp(reply->error()))
        return pending.done(failureWithoutAnswer(reply->error(), pending.sslErrors));

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status attribute converts to 0, meaning that no HTTP answer came.
    if (status == 0)
        return pending.done(failureWithoutAnswer(reply->error(), pending.sslErrors));
    if (status == 401)
        return pending.done(CalDavFailure::wrongCredentials());
    const QByteArray location = reply->rawHeader(QByteArrayLiteral("Location"));
    if (isRedirect(status) && !location.isEmpty()) {
        const QUrl target = pending.request.url.resolved(QUrl::fromEncoded(location));
        return followRedirect(std::move(pending), target);
    }
    pending.done(
        DavReply{status, std::move(pending.body), reply->rawHeader(QByteArrayLiteral("ETag")), pending.request.url});
}

void DavTransport::followRedirect(Pending pending, const QUrl &target)
{
    // Checked before the request goes out again, because answerChallenge would give the password
    // to whichever server asks for it.
    if (!CalDavAddress::sameServer(pending.request.url, target))
        return pending.done(CalDavFailure::otherServer(target.toDisplayString(QUrl::RemovePath | QUrl::RemoveQuery)));
    // Counts up before comparing: the fifth redirect is followed (5 > 5 is false), the sixth
    // fails. The count stays in `pending` across replies.
    if (++pending.redirects > redirectLimit)
        return pending.done(CalDavFailure::tooManyRedirects());
    // The same method and body again: a PROPFIND redirected from /.well-known/caldav stays a PROPFIND
    // (RFC 6764 6).
    pending.request.url = target;
    // Otherwise the redirect's own body would stand in front of the next answer and count towards
    // its limit.
    pending.body.clear();
    pending.askedForPassword = false;
    pending.sslErrors.clear();
    issue(std::move(pending));
}
