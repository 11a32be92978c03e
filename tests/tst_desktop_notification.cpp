#include "app/desktop_notification.h"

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

int sendAndReport(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QFutureWatcher<NotificationResult> sending;
    QObject::connect(&sending, &QFutureWatcherBase::finished, &application, &QCoreApplication::quit);
    sending.setFuture(sendDesktopNotification(u"時間です"_qs, u"2026/12/16"_qs));
    std::fputs(sentMarker.constData(), stdout);
    std::fflush(stdout);
    application.exec();
    return static_cast<int>(sending.result());
}

// A session bus of our own: a private socket in a temporary folder, and no services that the bus could
// start by itself, so that a notification service exists only when the test registers one.
const char *const busConfiguration = "<busconfig>\n"
                                     "  <type>session</type>\n"
                                     "  <listen>unix:dir=%1</listen>\n"
                                     "  <auth>EXTERNAL</auth>\n"
                                     "  <policy context=\"default\">\n"
                                     "    <allow send_destination=\"*\"/>\n"
                                     "    <allow receive_sender=\"*\"/>\n"
                                     "    <allow own=\"*\"/>\n"
                                     "  </policy>\n"
                                     "</busconfig>\n";

} // namespace

// Stands in for the desktop's notification service and keeps what it was asked to show.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QStringList> notifications; // app name, icon, summary, body, desktop entry

public slots:
    uint Notify(const QString &appName, uint, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        notifications.append({appName, appIcon, summary, body, hints.value(u"desktop-entry"_qs).toString()});
        return notifications.size();
    }
};

class DesktopNotificationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void reportsWhatBecameOfIt_data();
    void reportsWhatBecameOfIt();

private:
    QTemporaryDir folder;
    QProcess busDaemon;
    QString busAddress;
    NotificationRecorder recorder;
    std::optional<QDBusConnection> serviceConnection;
};

void DesktopNotificationTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QFile configuration(folder.filePath(u"bus.conf"_qs));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QString::fromUtf8(busConfiguration).arg(folder.path()).toUtf8());
    configuration.close();

    busDaemon.start(u"dbus-daemon"_qs,
                    {u"--config-file="_qs + configuration.fileName(), u"--print-address"_qs, u"--nofork"_qs});
    QVERIFY2(busDaemon.waitForStarted(), "dbus-daemon did not start; scripts/install-deps installs it");
    QTRY_VERIFY_WITH_TIMEOUT(busDaemon.canReadLine(), 10'000);
    busAddress = QString::fromUtf8(busDaemon.readLine().trimmed());

    serviceConnection = QDBusConnection::connectToBus(busAddress, u"notification service"_qs);
    QVERIFY2(serviceConnection->isConnected(), qPrintable(serviceConnection->lastError().message()));
    QVERIFY(serviceConnection->registerObject(u"/org/freedesktop/Notifications"_qs, &recorder,
                                              QDBusConnection::ExportAllSlots));
}

void DesktopNotificationTest::cleanupTestCase()
{
    serviceConnection.reset();
    QDBusConnection::disconnectFromBus(u"notification service"_qs);
    busDaemon.kill();
    busDaemon.waitForFinished();
}

void DesktopNotificationTest::cleanup()
{
    if (busDaemon.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(busDaemon.processId()), SIGCONT);
    if (serviceConnection)
        serviceConnection->unregisterService(u"org.freedesktop.Notifications"_qs);
    recorder.notifications.clear();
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
        QVERIFY(serviceConnection->registerService(u"org.freedesktop.Notifications"_qs));
    if (busStuck)
        QCOMPARE(::kill(static_cast<pid_t>(busDaemon.processId()), SIGSTOP), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs,
                       busRunning ? busAddress : u"unix:path="_qs + folder.filePath(u"no-bus"_qs));
    environment.insert(u"QT_FORCE_STDERR_LOGGING"_qs, u"1"_qs);
    QProcess child;
    child.setProcessEnvironment(environment);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(sendArgument)});

    // The sending returns while a stuck bus has not answered anything yet.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10'000);
    QCOMPARE(child.readLine(), sentMarker);
    if (busStuck)
        QCOMPARE(::kill(static_cast<pid_t>(busDaemon.processId()), SIGCONT), 0);

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(static_cast<NotificationResult>(child.exitCode()), expected);
    QCOMPARE(child.readAllStandardError(), QByteArray());
    QCOMPARE(child.readAllStandardOutput(), QByteArray());

    const QList<QStringList> shown{{u"ヒビノワ"_qs, u"hibinowa"_qs, u"時間です"_qs, u"2026/12/16"_qs, u"hibinowa"_qs}};
    QCOMPARE(recorder.notifications, serviceListening ? shown : QList<QStringList>());
}

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], sendArgument) == 0)
        return sendAndReport(argc, argv);

    QCoreApplication application(argc, argv);
    DesktopNotificationTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_notification.moc"
