#pragma once

#include <QString>

// Why a CalDAV request did not do what was asked: a kind the caller acts on, and a Japanese sentence the
// user can read as it is. The sentence never holds the password, and never offers to go on regardless
// (a certificate the program cannot trust is a refusal, not a question).
struct CalDavFailure {
    enum class Kind {
        InvalidAddress,      // not a URL the client can use at all
        InsecureAddress,     // plain http:// to a host other than this machine; refused before any request
        CannotConnect,       // no connection: name unknown, refused, unreachable, closed early
        Timeout,             // connected, but the server went silent
        TlsError,            // the certificate or the encryption cannot be trusted
        WrongCredentials,    // 401: the user name or the password is wrong
        NotACalendar,        // the address leads to no calendar
        NotFound,            // 404: the item or the calendar is not (or no longer) there
        PreconditionFailed,  // 412: the item changed meanwhile; read it again and plan again
        InvalidSyncToken,    // the sync token is no longer valid; list the calendar in full instead
        InsufficientStorage, // 507: the server has no room
        ChangeRefused,       // a write answered with another error status (see httpStatus)
        ServerError,         // a read answered with an error status (see httpStatus)
        ResponseTooLarge,    // the answer grew beyond the limit and was cut off
        BrokenResponse,      // the answer could not be read (malformed XML, not a multistatus)
        OtherServer,         // a redirect or an address in an answer leads to another scheme, host or port
        TooManyRedirects,
    };

    Kind kind;
    QString sentence;
    int httpStatus = 0; // the status the server answered with, 0 when there was no answer

    static CalDavFailure invalidAddress(const QString &address);
    static CalDavFailure insecureAddress(const QString &host);
    // `reason`: a Japanese phrase for what went wrong, e.g. 「接続を拒否されました」.
    static CalDavFailure cannotConnect(const QString &reason);
    static CalDavFailure timeout();
    // `problems`: the certificate's problems in Japanese words, joined into one phrase.
    static CalDavFailure tlsError(const QString &problems);
    static CalDavFailure wrongCredentials();
    static CalDavFailure notACalendar();
    static CalDavFailure invalidSyncToken(int httpStatus);
    static CalDavFailure responseTooLarge(qint64 limit);
    // `where`: where in the answer, in Japanese (e.g. 「3 行目」), or empty.
    static CalDavFailure brokenResponse(const QString &where);
    static CalDavFailure otherServer(const QString &address);
    static CalDavFailure tooManyRedirects();

    // The failure for an error status. `forChange` tells a write (PUT, DELETE, MKCALENDAR), whose other
    // errors the server "did not accept", from a read, whose other errors are the server's own.
    static CalDavFailure forStatus(int httpStatus, bool forChange);
};
