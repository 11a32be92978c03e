#pragma once

#include "caldav/caldav_result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <functional>
#include <unordered_map>
#include <utility>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

struct DavRequest {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType;                           // of `body`; none when empty
    QList<std::pair<QByteArray, QByteArray>> headers; // Depth, If-Match, If-None-Match
};

// The server's answer, whatever its status.
struct DavReply {
    int status = 0;
    QByteArray body;
    QByteArray etag; // the ETag header, empty when the server sent none
    QUrl url;        // where the answer came from, after redirects: its hrefs resolve against this
};

// Sends requests through one QNetworkAccessManager, so that they share its connections, and keeps the
// rules every request goes by: https (or the loopback's http), redirects only to the same server and
// at most five, the user's password given once per request, answers cut off beyond a limit.
class DavTransport : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const CalDavResult<DavReply> &)>;

    // Through `manager`, which must outlive the transport, or a manager of its own when it is null (a
    // child, so that what is under way is aborted before the manager goes).
    explicit DavTransport(QNetworkAccessManager *manager, QObject *parent = nullptr);
    // Aborts what is under way; their `done` is not called.
    ~DavTransport() override;

    void setCredentials(const QString &user, const QString &password);
    // The largest answer body read; a longer one is aborted as it arrives.
    void setResponseLimit(qint64 bytes) { responseLimit_ = bytes; }

    // Sends `request`. `done` is called once, later from the event loop (never within send()), with
    // the answer of any status but 401, or with the failure that left no usable answer: a refused
    // address, no connection, TLS, 401 (WrongCredentials), a redirect elsewhere, a body too large.
    void send(DavRequest request, Done done);

private:
    struct Pending {
        DavRequest request;
        Done done;
        int redirects = 0;
        QByteArray body;
        bool cutOff = false;
        bool askedForPassword = false;
        QList<QSslError> sslErrors;
    };

    void issue(Pending pending);
    // An answer longer than the limit is aborted as soon as it says so, or as soon as it grows so.
    void checkAnnouncedLength(QNetworkReply *reply);
    void collect(QNetworkReply *reply);
    void cutOff(QNetworkReply *reply);
    void answerChallenge(QNetworkReply *reply, QAuthenticator *authenticator);
    void finish(QNetworkReply *reply);
    void followRedirect(Pending pending, const QUrl &target);

    QNetworkAccessManager *manager_;
    QString user_;
    QString password_;
    qint64 responseLimit_ = 64 * 1024 * 1024;
    std::unordered_map<QNetworkReply *, Pending> pending_;
};
