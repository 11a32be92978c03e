#include "private_session_bus.h"
#include "ui_common/desktop_notification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFutureWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <optional>

// The notification against real buses that this test starts itself; the desktop's own bus is never
// used. A process reaches its session bus once and keeps it, so every sending runs in a child process
// of this executable (sendArgument), which finds its bus through DBUS_SESSION_BUS_ADDRESS as the
// program does. The child writes sentMarker once the sending has returned and exits with the
// NotificationResult; anything else it writes is what a user's terminal would show.
namespace {

const char *const sendArgument = "--send-notification";
const QByteArray sentMarker = "sent\n";

// The child: sends the summary and the body that follow sendArgument, or else the countdown's.
int sendAndReport(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QFutureWatcher<NotificationResult> sending;
    QObject::connect(&sending, &QFutureWatcherBase::finished, &application, &QCoreApplication::quit);
    const bool given = argc == 4;
    sending.setFuture(sendDesktopNotification(given ? QString::fromUtf8(argv[2]) : u"時間です"_qs,
                                              given ? QString::fromUtf8(argv[3]) : u"2026/12/16"_qs));
    std::fputs(sentMarker.constData(), stdout);
    std::fflush(stdout);
    application.exec();
    return static_cast<int>(sending.result());
}

} // namespace

class DesktopNotificationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void reportsWhatBecameOfIt_data();
    void reportsWhatBecameOfIt();
    void bodyIsShownAsText_data();
    void bodyIsShownAsText();

private:
    std::optional<PrivateSessionBus> bus;
    NotificationRecorder recorder;
};

void DesktopNotificationTest::initTestCase()
{
    bus.emplace();
    QVERIFY2(!bus->address().isEmpty(), "dbus-daemon did not start; scripts/install-deps installs it");
    QVERIFY(recorder.listenOn(bus->address(), u"notification service"_qs));
    recorder.stopListening();
}

void DesktopNotificationTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"notification service"_qs);
    bus.reset();
}

void DesktopNotificationTest::cleanup()
{
    bus->resume();
    recorder.stopListening();
    recorder.shown.clear();
    recorder.capabilities = NotificationRecorder().capabilities;
    recorder.answersCapabilities = true;
}

void DesktopNotificationTest::reportsWhatBecameOfIt_data()
{
    QTest::addColumn<bool>("busRunning");
    QTest::addColumn<bool>("serviceListening");
    QTest::addColumn<bool>("busStuck"); // the bus answers only after the sending has returned
    QTest::addColumn<NotificationResult>("expected");

    QTest::newRow("notification service") << true << true << false << NotificationResult::Shown;
    QTest::newRow("stuck bus, notification service") << true << true << true << NotificationResult::Shown;
    QTest::newRow("bus without notification service") << true << false << false << NotificationResult::NotShown;
    QTest::newRow("no session bus") << false << false << false << NotificationResult::NoSessionBus;
}

void DesktopNotificationTest::reportsWhatBecameOfIt()
{
    QFETCH(bool, busRunning);
    QFETCH(bool, serviceListening);
    QFETCH(bool, busStuck);
    QFETCH(NotificationResult, expected);

    if (serviceListening)
        QVERIFY(recorder.connection()->registerService(u"org.freedesktop.Notifications"_qs));
    if (busStuck)
        QVERIFY(bus->stop());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, busRunning ? bus->address() : bus->missingAddress());
    environment.insert(u"QT_FORCE_STDERR_LOGGING"_qs, u"1"_qs);
    QProcess child;
    child.setProcessEnvironment(environment);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(sendArgument)});

    // The sending returns while a stuck bus has not answered anything yet.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10'000);
    QCOMPARE(child.readLine(), sentMarker);
    if (busStuck)
        QVERIFY(bus->resume());

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(static_cast<NotificationResult>(child.exitCode()), expected);
    // Qt 6.4's D-Bus registers its types lazily; with the first call made from a worker thread it
    // sometimes warns "Trying to construct an instance of an invalid type" while the call still gives
    // the right result (checked above). Only those lines are let through.
    QByteArray errors;
    for (const QByteArray &line : child.readAllStandardError().split('\n'))
        if (!line.isEmpty() && !line.startsWith("Trying to construct an instance of an invalid type"))
            errors += line + '\n';
    QCOMPARE(errors, QByteArray());
    QCOMPARE(child.readAllStandardOutput(), QByteArray());

    const QList<QStringList> shown{{u"ヒビノワ"_qs, u"hibinowa"_qs, u"時間です"_qs, u"2026/12/16"_qs, u"hibinowa"_qs}};
    QCOMPARE(recorder.notifications(), serviceListening ? shown : QList<QStringList>());
    if (serviceListening)
        QCOMPARE(recorder.shown.first().actions, QStringList()); // nothing to click
}

void DesktopNotificationTest::bodyIsShownAsText_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("answersCapabilities");
    QTest::addColumn<QString>("body");

    const QString escaped =
        u"&lt;b&gt;歯医者&lt;/b&gt; &amp; &lt;a href=&quot;https://example.com/&quot;&gt;眼科&lt;/a&gt; "
        u"5 &lt; 6 &amp;amp;"_qs;
    QTest::newRow("a service that reads markup")
        << QStringList{u"actions"_qs, u"body"_qs, u"body-markup"_qs} << true << escaped;
    QTest::newRow("a service that shows text as it is")
        << QStringList{u"actions"_qs, u"body"_qs} << true
        << u"<b>歯医者</b> & <a href=\"https://example.com/\">眼科</a> 5 < 6 &amp;"_qs;
    QTest::newRow("a service that does not tell") << QStringList() << false << escaped;
}

// Tags, links and entities in an errand are its text, whatever the service does with markup; the
// summary is plain text to every service.
void DesktopNotificationTest::bodyIsShownAsText()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, answersCapabilities);
    QFETCH(QString, body);
    recorder.capabilities = capabilities;
    recorder.answersCapabilities = answersCapabilities;
    QVERIFY(recorder.connection()->registerService(u"org.freedesktop.Notifications"_qs));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, bus->address());
    QProcess child;
    child.setProcessEnvironment(environment);
    QSignalSpy finished(&child, &QProcess::finished);
    const QString summary = u"<b>12月15日</b> & の用事"_qs;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(sendArgument), summary,
                 u"<b>歯医者</b> & <a href=\"https://example.com/\">眼科</a> 5 < 6 &amp;"_qs});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    QCOMPARE(static_cast<NotificationResult>(child.exitCode()), NotificationResult::Shown);

    QCOMPARE(recorder.notifications().size(), 1);
    QCOMPARE(recorder.notifications()[0][2], summary);
    QCOMPARE(recorder.notifications()[0][3], body);
}

int main(int argc, char *argv[])
{
    if ((argc == 2 || argc == 4) && qstrcmp(argv[1], sendArgument) == 0)
        return sendAndReport(argc, argv);

    QCoreApplication application(argc, argv);
    DesktopNotificationTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_notification.moc"
