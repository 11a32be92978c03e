#include "sync/password_keeper.h"

#include <qt6keychain/keychain.h>

namespace {

constexpr auto service = "hibinowa";

// Why a keyring job did not keep the password, in the user's words.
QString problemOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("パスワードを保存できません（キーリングが許可しませんでした）");
    default:
        // NoBackendAvailable, and OtherError, which is what QtKeychain reports when the session bus has no
        // Secret Service on it.
        return PasswordKeeper::noKeyringSentence();
    }
}

} // namespace

PasswordKeeper::PasswordKeeper(QObject *parent) : QObject(parent) {}

PasswordKeeper::~PasswordKeeper() = default;

QString PasswordKeeper::keyOf(const QString &user, const QUrl &calendar)
{
    return user + u'@' + QString::fromUtf8(calendar.toEncoded());
}

QString PasswordKeeper::noKeyringSentence()
{
    return QStringLiteral("パスワードを保存できません（キーリングがありません）");
}

// The jobs are the keeper's children, so that they go with it; their `finished` is connected with the
// keeper as context, so that `done` is never called after it.
void PasswordKeeper::keep(const QString &user, const QUrl &calendar, const QString &password,
                          std::function<void(Kept)> done)
{
    const QString key = keyOf(user, calendar);
    auto *job = new QKeychain::WritePasswordJob(service, this);
    job->setKey(key);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, key, password, done](QKeychain::Job *finished) {
        if (finished->error() == QKeychain::NoError) {
            thisRun_.remove(key);
            done({Where::Keyring, QString()});
            return;
        }
        thisRun_.insert(key, password);
        done({Where::ThisRunOnly, problemOf(finished->error())});
    });
    job->start();
}

void PasswordKeeper::find(const QString &user, const QUrl &calendar, std::function<void(std::optional<QString>)> done)
{
    const QString key = keyOf(user, calendar);
    // This run's password, where there is one, without asking the keyring (which might want unlocking).
    if (thisRun_.contains(key)) {
        QMetaObject::invokeMethod(
            this, [done, password = thisRun_.value(key)] { done(password); }, Qt::QueuedConnection);
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(service, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
        if (finished->error() == QKeychain::NoError)
            done(static_cast<QKeychain::ReadPasswordJob *>(finished)->textData());
        else
            done(std::nullopt);
    });
    job->start();
}

void PasswordKeeper::forget(const QString &user, const QUrl &calendar, std::function<void()> done)
{
    const QString key = keyOf(user, calendar);
    thisRun_.remove(key);
    auto *job = new QKeychain::DeletePasswordJob(service, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done] { done(); });
    job->start();
}
