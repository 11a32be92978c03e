#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "foundation/app_error.h"

#include <QTest>

// What the windows are given: one day, many days, every day, a save; and a store that does not know
// where its file is.
class ErrandStoreTest : public QObject {
    Q_OBJECT
private slots:
    void readsAndSaves();
    void everyDay_data();
    void everyDay();
    void savesOnlyOverTheErrandOpened_data();
    void savesOnlyOverTheErrandOpened();
    void savesManyDaysAndTellsOfAWrite_data();
    void savesManyDaysAndTellsOfAWrite();
    void unknownFileReadsNothingAndRefusesSaves();
};

void ErrandStoreTest::readsAndSaves()
{
    TestErrandFile file;
    ErrandStore store(file.path());
    QCOMPARE(store.path(), file.path());
    QCOMPARE(store.errandOf(u"20261215"_qs), QString());
    store.save(u"20261215"_qs, u"歯医者\r\n15時"_qs);
    store.save(u"20261216"_qs, u"買い物"_qs);
    QCOMPARE(store.errandOf(u"20261215"_qs), u"歯医者\r\n15時"_qs);
    QCOMPARE(store.errandsOf({u"20261216"_qs, u"20261217"_qs, u"20261215"_qs}),
             (QStringList{u"買い物"_qs, QString(), u"歯医者\r\n15時"_qs}));
}

void ErrandStoreTest::everyDay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("days"); // yyyyMMdd=errand

    QTest::newRow("in the file's order") << QByteArray("[20261216]\r\nYouzi=b\r\n[20261215]\r\nYouzi=a\r\n")
                                         << QStringList{u"20261216=b"_qs, u"20261215=a"_qs};
    QTest::newRow("empty errands and other sections left out")
        << QByteArray(
               "[Settings]\r\nYouzi=x\r\n[20261215]\r\nYouzi=\r\n[20261216]\r\nOther=y\r\n[2026121]\r\nYouzi=z\r\n"
               "[20261301]\r\nYouzi=w\r\n[20261217]\r\n; a comment\r\nYouzi=c\r\n")
        << QStringList{u"20261217=c"_qs};
    QTest::newRow("a repeated section: the first wins")
        << QByteArray("[20261215]\r\nYouzi=first\r\n[20261215]\r\nYouzi=second\r\n")
        << QStringList{u"20261215=first"_qs};
    QTest::newRow("a year below 1000, line breaks") << QByteArray("[00050616]\r\nYouzi=千年前\xe2\x80\xa8二行目\r\n")
                                                    << QStringList{u"00050616=千年前\r\n二行目"_qs};
    QTest::newRow("CP932") << QByteArray("[20261215]\r\nYouzi=\x8e\x95\x88\xe3\x8e\xd2\r\n")
                           << QStringList{u"20261215=歯医者"_qs};
    QTest::newRow("no file") << QByteArray() << QStringList();
}

void ErrandStoreTest::everyDay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, days);

    TestErrandFile file;
    if (!bytes.isEmpty())
        file.seed(bytes);
    QStringList read;
    for (const DatedErrand &day : ErrandStore(file.path()).allErrands())
        read << day.day.toString(u"yyyyMMdd"_qs) + u'=' + day.errand;
    QCOMPARE(read, days);
}

void ErrandStoreTest::savesOnlyOverTheErrandOpened_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QByteArray>("after"); // empty: the save is refused and the file stays as before

    const QByteArray file("; memo\r\n[20261215]\r\nYouzi=歯医者\xe2\x80\xa8"
                          "15時\r\n[20261216]\r\nYouzi=b\r\n");
    QTest::newRow("still as opened") << file << u"歯医者\r\n15時"_qs
                                     << QByteArray("; memo\r\n[20261215]\r\nYouzi=new\r\n[20261216]\r\nYouzi=b\r\n");
    QTest::newRow("changed since") << file << u"歯医者"_qs << QByteArray();
    QTest::newRow("added since") << file << QString() << QByteArray();
    QTest::newRow("removed since") << QByteArray("[20261216]\r\nYouzi=b\r\n") << u"歯医者"_qs << QByteArray();
    QTest::newRow("still missing") << QByteArray("[20261216]\r\nYouzi=b\r\n") << QString()
                                   << QByteArray("[20261216]\r\nYouzi=b\r\n[20261215]\r\nYouzi=new\r\n");
    QTest::newRow("empty reads as missing")
        << QByteArray("[20261215]\r\nYouzi=\r\n") << QString() << QByteArray("[20261215]\r\nYouzi=new\r\n");
}

void ErrandStoreTest::savesOnlyOverTheErrandOpened()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, opened);
    QFETCH(QByteArray, after);

    TestErrandFile file;
    file.seed(before);
    ErrandStore store(file.path());
    int told = 0;
    store.addAfterSave([&] { ++told; });
    QCOMPARE(store.saveIfStill(u"20261215"_qs, opened, u"new"_qs), !after.isEmpty());
    QCOMPARE(file.bytes(), after.isEmpty() ? before : after);
    QCOMPARE(told, after.isEmpty() ? 0 : 1);
}

void ErrandStoreTest::savesManyDaysAndTellsOfAWrite_data()
{
    QTest::addColumn<QByteArray>("before");   // empty: no file
    QTest::addColumn<QStringList>("errands"); // yyyyMMdd=errand
    QTest::addColumn<QByteArray>("after");    // empty: no file

    const QByteArray file("; memo\r\n[20261215]\r\nYouzi=a\r\n");
    QTest::newRow("two days") << file << QStringList{u"20261216=b"_qs, u"20261215=new"_qs}
                              << QByteArray("; memo\r\n[20261215]\r\nYouzi=new\r\n[20261216]\r\nYouzi=b\r\n");
    QTest::newRow("one day, no file yet")
        << QByteArray() << QStringList{u"20261215=a"_qs} << QByteArray("[20261215]\r\nYouzi=a\r\n");
    QTest::newRow("nothing to save") << file << QStringList() << file;
    QTest::newRow("nothing to save, no file") << QByteArray() << QStringList() << QByteArray();
}

// Those told after a save (the errand file's watcher, the tray's tooltip) hear of a save of many days
// as of one, and of nothing when nothing was written.
void ErrandStoreTest::savesManyDaysAndTellsOfAWrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, errands);
    QFETCH(QByteArray, after);

    TestErrandFile file;
    if (!before.isEmpty())
        file.seed(before);
    QMap<QString, QString> byDay;
    for (const QString &day : errands)
        byDay.insert(day.section(u'=', 0, 0), day.section(u'=', 1));
    ErrandStore store(file.path());
    int told = 0;
    store.addAfterSave([&] { ++told; });
    store.saveMany(byDay);
    QCOMPARE(file.exists(), !after.isEmpty());
    QCOMPARE(file.bytes(), after);
    QCOMPARE(told, errands.isEmpty() ? 0 : 1);
}

void ErrandStoreTest::unknownFileReadsNothingAndRefusesSaves()
{
    ErrandStore store(std::nullopt);
    QVERIFY(!store.knowsItsFile());
    QCOMPARE(store.errandOf(u"20261215"_qs), QString());
    QCOMPARE(store.errandsOf({u"20261215"_qs, u"20261216"_qs}), (QStringList{QString(), QString()}));
    QVERIFY(store.allErrands().isEmpty());
    QVERIFY_THROWS_EXCEPTION(AppError, store.save(u"20261215"_qs, u"どこにも書かない"_qs));
    QVERIFY_THROWS_EXCEPTION(AppError, store.saveIfStill(u"20261215"_qs, QString(), u"どこにも書かない"_qs));
    QVERIFY_THROWS_EXCEPTION(AppError, store.saveMany({{u"20261215"_qs, u"どこにも書かない"_qs}}));
}

QTEST_GUILESS_MAIN(ErrandStoreTest)
#include "tst_errand_store.moc"
