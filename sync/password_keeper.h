#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The calendar server's password, kept in the desktop's keyring (the Secret Service, or KWallet) through
// QtKeychain under the service "hibinowa" and the key "user@calendar URL", never in a file of the
// program's. Where there is no keyring, or it refuses, the password is kept in memory for this run only,
// and the user is told so: the next start-up asks for it again.
//
// Every call is asynchronous: it returns at once, and its `done` is called exactly once, later, from the
// event loop. When the keeper is destroyed first, what is under way is dropped and `done` is not called.
class PasswordKeeper : public QObject {
    Q_OBJECT
public:
    enum class Where {
        Keyring,    // in the keyring, for the runs to come
        ThisRunOnly // in memory: no keyring, or the keyring refused
    };
    struct Kept {
        Where where = Where::Keyring;
        // Why it is kept for this run only, in Japanese, for the sync dialog; empty when in the keyring.
        QString problem;
    };

    explicit PasswordKeeper(QObject *parent = nullptr);
    ~PasswordKeeper() override;

    // The keyring's key of the password of `user` at `calendar`.
    static QString keyOf(const QString &user, const QUrl &calendar);
    // 「パスワードを保存できません（キーリングがありません）」.
    static QString noKeyringSentence();

    // Keeps `password` (in the keyring where there is one, else in memory) and says where.
    void keep(const QString &user, const QUrl &calendar, const QString &password, std::function<void(Kept)> done);
    // The password kept for `user` at `calendar`: this run's where it holds one, else the keyring's;
    // nullopt when neither has one (the program then asks the user).
    void find(const QString &user, const QUrl &calendar, std::function<void(std::optional<QString>)> done);
    // Forgets the password in memory and in the keyring (nothing there is no failure).
    void forget(const QString &user, const QUrl &calendar, std::function<void()> done);

private:
    QHash<QString, QString> thisRun_; // key → password, while the keyring cannot keep it
};
