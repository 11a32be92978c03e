/*
 * Turns the certificate errors of a failed TLS handshake into one Japanese phrase for the user.
 * tlsProblemWords gives each error its words through wordsFor and joins the distinct ones in the
 * order they came.
 */
#include "caldav/internal/tls_problem_words.h"

#include <QStringList>

namespace {

QString wordsFor(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::CertificateExpired:
        return u"サーバーの証明書の有効期限が切れています"_qs;
    case QSslError::CertificateNotYetValid:
        return u"サーバーの証明書の有効期間がまだ始まっていません"_qs;
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return u"サーバーの証明書は自己署名で、信頼できる発行元のものではありません"_qs;
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return u"サーバーの証明書の発行元を信頼できません"_qs;
    case QSslError::HostNameMismatch:
        return u"サーバーの証明書が別の名前のサーバーのものです"_qs;
    case QSslError::CertificateRevoked:
        return u"サーバーの証明書は取り消されています"_qs;
    case QSslError::CertificateSignatureFailed:
    case QSslError::CertificateRejected:
        return u"サーバーの証明書の署名が正しくありません"_qs;
    case QSslError::NoPeerCertificate:
        return u"サーバーが証明書を示しません"_qs;
    default:
        return u"サーバーの証明書に問題があります（%1）"_qs.arg(error.errorString());
    }
}

} // namespace

QString tlsProblemWords(const QList<QSslError> &errors)
{
    QStringList words;
    for (const QSslError &error : errors) {
        const QString phrase = wordsFor(error);
        // Compares phrases rather than error codes, as several codes share one:
        // UnableToGetLocalIssuerCertificate and UnableToVerifyFirstCertificate together name the
        // untrusted issuer once.
        if (!words.contains(phrase))
            words << phrase;
    }
    // A handshake can also fail without any certificate error, for instance when the two sides
    // share no protocol version; the list is then empty.
    return words.isEmpty() ? u"暗号化の取り決めに失敗しました"_qs : words.join(u"、"_qs);
}
