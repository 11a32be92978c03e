// What the settings keep of the calendar server sync: an account read back as it was saved, from a
// fresh read of the file as the next start-up reads it, and nothing of it left after forget().

#include "foundation/user_settings.h"
#include "sync/calendar_sync_settings.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(CalendarServerAccount)

class TestCalendarSyncSettings : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void nothingKeptMeansSyncIsOff();
    void forgetLeavesOtherChoices();
    void anAccountWithoutACalendarIsForgotten();

private:
    // Shared by the rows of roundTrip(), so each row saves over the account of the row before it.
    QString settingsPath() const { return folder_.filePath(QStringLiteral("hibinowa.conf")); }
    QTemporaryDir folder_;
};

void TestCalendarSyncSettings::roundTrip_data()
{
    QTest::addColumn<CalendarServerAccount>("account");
    QTest::newRow("server root") << CalendarServerAccount{u"cloud.example.org"_qs, u"alice"_qs,
                                                          QUrl(u"https://cloud.example.org/dav/alice/personal/"_qs),
                                                          u"Personal"_qs};
    // The path holds percent-encoded UTF-8 and an encoded space; fromEncoded() takes it in that
    // form.
    QTest::newRow("Japanese name, encoded path") << CalendarServerAccount{
        u"https://cloud.example.org/remote.php/dav"_qs, u"山田 花子"_qs,
        QUrl::fromEncoded("https://cloud.example.org/dav/%E5%B1%B1%E7%94%B0/my%20cal/"), u"ヒビノワ"_qs};
    // Follows a row with a calendar name in the same file, so a save that skipped the empty name
    // would leave "ヒビノワ" behind and fail here.
    QTest::newRow("loopback with port, no display name")
        << CalendarServerAccount{u"http://127.0.0.1:5232/"_qs, u"user@example.org"_qs,
                                 QUrl(u"http://127.0.0.1:5232/user@example.org/abc-123/"_qs), QString()};
    // Semicolons, commas, quotes, equals signs and brackets have a meaning in INI syntax and must
    // come back as plain text.
    QTest::newRow("characters an INI file escapes")
        << CalendarServerAccount{u"https://example.org/a;b=c"_qs, u"a=b;c,\"d\""_qs,
                                 QUrl(u"https://example.org/cal/x/"_qs), u"[仕事], 会議; 予定 = 多い"_qs};
}

void TestCalendarSyncSettings::roundTrip()
{
    QFETCH(CalendarServerAccount, account);
    {
        // This block ends the life of the saving object before a second one opens the same path.
        UserSettings settings(settingsPath());
        CalendarSyncSettings(settings).save(account);
    }
    UserSettings settings(settingsPath());
    const std::optional<CalendarServerAccount> loaded = CalendarSyncSettings(settings).load();
    QVERIFY(loaded.has_value());
    QCOMPARE(loaded->serverAddress, account.serverAddress);
    QCOMPARE(loaded->user, account.user);
    // The encoded forms are compared, so a change in the escaping of the path shows as well.
    QCOMPARE(loaded->calendar.toEncoded(), account.calendar.toEncoded());
    QCOMPARE(loaded->calendarName, account.calendarName);
}

void TestCalendarSyncSettings::nothingKeptMeansSyncIsOff()
{
    // A folder of its own, because the shared one already holds an account once roundTrip() has
    // run.
    QTemporaryDir empty;
    UserSettings settings(empty.filePath(QStringLiteral("hibinowa.conf")));
    QVERIFY(!CalendarSyncSettings(settings).load().has_value());
}

void TestCalendarSyncSettings::forgetLeavesOtherChoices()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hibinowa.conf"));
    {
        UserSettings settings(path);
        settings.setValue(u"View/ShowRokuyo"_qs, false);
        CalendarSyncSettings sync(settings);
        sync.save({u"cloud.example.org"_qs, u"alice"_qs, QUrl(u"https://cloud.example.org/cal/"_qs), u"仕事"_qs});
        sync.forget();
        QVERIFY(!sync.load().has_value());
    }
    // Looks at the raw bytes, since load() returning nothing would not reveal keys left in the
    // file.
    const QByteArray file = fileBytes(path);
    QVERIFY2(!file.contains("CalendarSync") && !file.contains("cloud.example.org"), file.constData());
    UserSettings settings(path);
    // The fallback is true and the saved value false, so a setting lost with the account would be
    // noticed.
    QCOMPARE(settings.value(u"View/ShowRokuyo"_qs, true).toBool(), false);
}

void TestCalendarSyncSettings::anAccountWithoutACalendarIsForgotten()
{
    QTemporaryDir folder;
    UserSettings settings(folder.filePath(QStringLiteral("hibinowa.conf")));
    CalendarSyncSettings sync(settings);
    sync.save({u"cloud.example.org"_qs, u"alice"_qs, QUrl(u"https://cloud.example.org/cal/"_qs), u"仕事"_qs});
    // Saving an account with an empty calendar URL removes the complete one saved before, down to
    // its server key, instead of leaving a half-filled entry.
    sync.save({u"cloud.example.org"_qs, u"alice"_qs, QUrl(), QString()});
    QVERIFY(!sync.load().has_value());
    QVERIFY(!settings.value(u"CalendarSync/server"_qs).isValid());
}

QTEST_GUILESS_MAIN(TestCalendarSyncSettings)
#include "tst_calendar_sync_settings.moc"
