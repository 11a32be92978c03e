/*
 * Builds the failures the CalDAV code reports, each pairing a kind for the program with a Japanese
 * sentence for the user. Factories that set only these two leave httpStatus at 0. forStatus() maps
 * error statuses, while the other factories serve causes recognised elsewhere, such as a refused
 * address or an unreadable answer.
 */
#include "caldav/caldav_failure.h"

using Kind = CalDavFailure::Kind;

CalDavFailure CalDavFailure::invalidAddress(const QString &address)
{
    return {Kind::InvalidAddress, u"「%1」はサーバーのアドレスとして使えません"_qs.arg(address)};
}

CalDavFailure CalDavFailure::insecureAddress(const QString &host)
{
    // The adjacent literals are joined before arg() runs, so it fills in %1 in the whole sentence.
    return {Kind::InsecureAddress,
            u"%1 へは暗号化されない http:// ではつなぎません（パスワードと予定が読まれるおそれがあります）。"
            u"https:// で始まるアドレスにしてください"_qs.arg(host)};
}

CalDavFailure CalDavFailure::cannotConnect(const QString &reason)
{
    return {Kind::CannotConnect, u"サーバーに接続できません（%1）"_qs.arg(reason)};
}

CalDavFailure CalDavFailure::timeout()
{
    return {Kind::Timeout, u"サーバーが応答しません"_qs};
}

CalDavFailure CalDavFailure::tlsError(const QString &problems)
{
    return {Kind::TlsError, u"安全に接続できないため、接続をやめました（%1）"_qs.arg(problems)};
}

CalDavFailure CalDavFailure::wrongCredentials()
{
    return {Kind::WrongCredentials, u"ユーザー名かパスワードが違います"_qs, 401};
}

CalDavFailure CalDavFailure::notACalendar()
{
    return {Kind::NotACalendar, u"このアドレスはカレンダーではありません"_qs};
}

CalDavFailure CalDavFailure::invalidSyncToken(int httpStatus)
{
    return {Kind::InvalidSyncToken, u"前回の同期の記録がサーバーで古くなったため、カレンダーをすべて読み直します"_qs,
            httpStatus};
}

CalDavFailure CalDavFailure::responseTooLarge(qint64 limit)
{
    // Integer division gives whole MiB, rounded down: 67108864 bytes read as 64.
    return {Kind::ResponseTooLarge,
            u"サーバーの応答が大きすぎるため、読むのをやめました（%1 MiB を超えました）"_qs.arg(limit / (1024 * 1024))};
}

CalDavFailure CalDavFailure::brokenResponse(const QString &where)
{
    if (where.isEmpty())
        return {Kind::BrokenResponse, u"サーバーの応答を読み取れません"_qs};
    return {Kind::BrokenResponse, u"サーバーの応答を読み取れません（%1が壊れています）"_qs.arg(where)};
}

CalDavFailure CalDavFailure::otherServer(const QString &address)
{
    return {Kind::OtherServer,
            u"サーバーが別のサーバー（%1）へ案内したため、パスワードを送らずに接続をやめました"_qs.arg(address)};
}

CalDavFailure CalDavFailure::tooManyRedirects()
{
    return {Kind::TooManyRedirects, u"サーバーの転送が多すぎるため、接続をやめました"_qs};
}

CalDavFailure CalDavFailure::forStatus(int httpStatus, bool forChange)
{
    // These statuses give the same failure for reads and writes; `forChange` decides only the
    // remaining ones, so 500 becomes ChangeRefused for a write and ServerError for a read. Keep
    // httpStatus filled in: discovery uses it to tell a 405 from a 500.
    switch (httpStatus) {
    case 401:
        return wrongCredentials();
    case 404:
        return {Kind::NotFound, u"サーバーにその予定またはカレンダーがありません（HTTP 404）"_qs, httpStatus};
    case 412:
        return {Kind::PreconditionFailed, u"サーバーの予定がその間にほかで変更されていました"_qs, httpStatus};
    case 507:
        return {Kind::InsufficientStorage, u"サーバーの空き容量が足りません"_qs, httpStatus};
    }
    if (forChange)
        return {Kind::ChangeRefused, u"サーバーが変更を受け付けませんでした（HTTP %1）"_qs.arg(httpStatus), httpStatus};
    return {Kind::ServerError, u"サーバーがエラーを返しました（HTTP %1）"_qs.arg(httpStatus), httpStatus};
}
