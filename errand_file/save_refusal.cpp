/*
 * Turns the errno value of a failed save step into a Reason, and a Reason into Japanese text for
 * the user. throwFor leaves by exception, and messageFor on the caught object puts a line with the
 * path before text(). Reasons that no errno here leads to, such as KeptChanging, come in through
 * the constructor.
 */
#include "errand_file/save_refusal.h"

#include <cerrno>

// Each case throws, default included, as [[noreturn]] requires: a case that only broke out would
// return, which is undefined behaviour.
void SaveRefusal::throwFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        throw SaveRefusal(Reason::NoFolderPermission);
    case ENOSPC:
    case EDQUOT:
    // A file over the system's size limit is reported like a full disk; the text of TooLarge names
    // the 1 GiB limit instead.
    case EFBIG:
        throw SaveRefusal(Reason::DiskFull);
    case ENOENT:
    case ENOTDIR:
        throw SaveRefusal(Reason::MissingFolder);
    case EROFS:
        throw SaveRefusal(Reason::ReadOnlyFileSystem);
    case ELOOP:
        throw SaveRefusal(Reason::LinkLoop);
    default:
        throw SaveRefusal(Reason::OtherFailure);
    }
}

QString SaveRefusal::messageFor(const QString &path) const
{
    return path + QStringLiteral(" に書き込めません.\n") + text();
}

QString SaveRefusal::text() const
{
    switch (reason_) {
    case Reason::NoFolderPermission:
        return QStringLiteral("フォルダーに書き込む権限がありません");
    case Reason::UnreadableFolder:
        return QStringLiteral("フォルダーを読み取る権限がありません");
    case Reason::ReadOnlyFile:
        return QStringLiteral("ファイルが読み取り専用です");
    case Reason::DiskFull:
        return QStringLiteral("ディスクがいっぱいです");
    case Reason::MissingFolder:
        return QStringLiteral("ファイルを置くフォルダーがありません");
    case Reason::ReadOnlyFileSystem:
        return QStringLiteral("ファイルシステムが読み取り専用です");
    case Reason::NotAFile:
        return QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
    case Reason::LinkLoop:
        return QStringLiteral("通常のファイルでなく、循環するシンボリックリンクがあります");
    case Reason::TooLarge:
        return QStringLiteral("ファイルが 1 GiB を超えています");
    case Reason::ResultTooLarge:
        return QStringLiteral("保存するとファイルが上限の 1 GiB を超えます");
    case Reason::Unreadable:
        return QStringLiteral("ファイルを読み取れません");
    case Reason::KeptChanging:
        return QStringLiteral("保存の間にほかのプログラムがファイルを書き換え続けました");
    case Reason::InUse:
        return QStringLiteral("ほかのプログラムがこのファイルを使っています。");
    case Reason::NotFaithfullyConvertible:
        return QStringLiteral("ファイルに CP932 の文字として読めないバイトがあり、この用事を保存するために"
                              "ファイルを UTF-16 に書き換えると、ほかの日の用事が変わってしまいます");
    // Goes to the general sentence below the switch; with no default, compilers can warn about a
    // Reason added without a text.
    case Reason::OtherFailure:
        break;
    }
    return QStringLiteral("システムが書き込みを拒みました");
}
