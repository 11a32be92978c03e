// The calendar server's password on a desktop without a keyring: a session bus of the test's own with
// no Secret Service (nor KWallet) on it. The password is then kept for this run only, and the keeper
// says so in the sentence the sync dialog shows.

#include "private_session_bus.h"
#include "sync/password_keeper.h"

#include <QTest>
#include <optional>

namespace {

constexpr int keyringPatienceMs = 60'000;

const QUrl calendar(QStringLiteral("https://cloud.example.org/dav/alice/hibinowa/"));

// Waits for the keeper's answer; one given within the call itself fails the test, since the keeper
// promises to answer from the event loop only.
template <typename Value, typename Request> std::optional<Value> await(Request request)
{
    std::optional<Value> answer;
    request([&answer](Value given) { answer = std::move(given); });
    QTest::qVerify(!answer.has_value(), "!answer.has_value()", "answered within the call", __FILE__, __LINE__);
    // Empty when the keeper never answered.
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, keyringPatienceMs))
        return std::nullopt;
    return answer;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestPasswordKeeper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keyNamesTheUserAndTheCalendar();
    void withoutAKeyringKeptForThisRunOnly();
    void findsWhatThisRunKept_data();
    void findsWhatThisRunKept();
    void forgetLeavesNothing();

private:
    PrivateSessionBus bus_;
};

void TestPasswordKeeper::initTestCase()
{
    QVERIFY2(!bus_.address().isEmpty(), "dbus-daemon did not start");
    // Before any connection to the session bus is made, by QtKeychain or by libsecret.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
}

void TestPasswordKeeper::keyNamesTheUserAndTheCalendar()
{
    QCOMPARE(PasswordKeeper::keyOf(u"alice"_qs, calendar), u"alice@https://cloud.example.org/dav/alice/hibinowa/"_qs);
    QCOMPARE(PasswordKeeper::keyOf(u"山田"_qs, QUrl(u"http://127.0.0.1:5232/山田/予定/"_qs)),
             u"山田@http://127.0.0.1:5232/%E5%B1%B1%E7%94%B0/%E4%BA%88%E5%AE%9A/"_qs);
}

void TestPasswordKeeper::withoutAKeyringKeptForThisRunOnly()
{
    PasswordKeeper keeper;
    const std::optional<PasswordKeeper::Kept> kept =
        await<PasswordKeeper::Kept>([&](auto done) { keeper.keep(u"alice"_qs, calendar, u"kamo-nasu 7"_qs, done); });
    QVERIFY(kept.has_value());
    QCOMPARE(kept->where, PasswordKeeper::Where::ThisRunOnly);
    QCOMPARE(kept->problem, u"パスワードを保存できません（キーリングがありません）"_qs);
}

void TestPasswordKeeper::findsWhatThisRunKept_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QUrl>("asked");
    QTest::addColumn<std::optional<QString>>("found");
    QTest::newRow("the same user and calendar") << u"alice"_qs << calendar << std::optional(u"kamo-nasu 7"_qs);
    QTest::newRow("another user") << u"bob"_qs << calendar << std::optional<QString>();
    QTest::newRow("another calendar") << u"alice"_qs << QUrl(u"https://cloud.example.org/dav/alice/work/"_qs)
                                      << std::optional<QString>();
}

void TestPasswordKeeper::findsWhatThisRunKept()
{
    QFETCH(QString, user);
    QFETCH(QUrl, asked);
    QFETCH(std::optional<QString>, found);
    PasswordKeeper keeper;
    QVERIFY(
        await<PasswordKeeper::Kept>([&](auto done) { keeper.keep(u"alice"_qs, calendar, u"kamo-nasu 7"_qs, done); }));
    const auto answer = await<std::optional<QString>>([&](auto done) { keeper.find(user, asked, done); });
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, found);
}

void TestPasswordKeeper::forgetLeavesNothing()
{
    PasswordKeeper keeper;
    QVERIFY(
        await<PasswordKeeper::Kept>([&](auto done) { keeper.keep(u"alice"_qs, calendar, u"kamo-nasu 7"_qs, done); }));
    bool forgotten = false;
    keeper.forget(u"alice"_qs, calendar, [&] { forgotten = true; });
    QVERIFY(!forgotten);
    QTRY_VERIFY_WITH_TIMEOUT(forgotten, keyringPatienceMs);
    const auto answer = await<std::optional<QString>>([&](auto done) { keeper.find(u"alice"_qs, calendar, done); });
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>());
}

QTEST_GUILESS_MAIN(TestPasswordKeeper)
#include "tst_password_keeper.moc"
