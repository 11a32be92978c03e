/*
 * Checks how conflict copies are picked out of a list of file names, what name a merged copy gets,
 * and how a copy's days are weighed against those of the errand file. Names and days are passed in
 * as strings and maps, so no row sets up a folder. planMerge sorts the days into those to add and
 * those in conflict. A choice is then set on each conflict, and errandsToSave() turns plan and
 * choices into the texts to write, so the choice has to be set before it is called.
 */
#include "sync/conflict_copy_plan.h"

#include <QDateTime>
#include <QTest>

// Which files are a sync tool's conflict copies of the errand file, and the day-by-day merge plan.
class SyncConflictsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the _data slot of the same name and runs it once for each row, so
    // the two have to be renamed together.
    void copyNames_data();
    void copyNames();
    void mergedName_data();
    void mergedName();
    void mergePlan();
    void choices_data();
    void choices();
};

void SyncConflictsTest::copyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isCopy");

    QTest::newRow("Syncthing") << u"hibinowa.sync-conflict-20261215-101112-ABCDEFG.INI"_qs << true;
    QTest::newRow("Nextcloud") << u"hibinowa (conflicted copy 2026-12-15 101112).INI"_qs << true;
    QTest::newRow("Dropbox") << u"hibinowa (host's conflicted copy 2026-12-15).INI"_qs << true;
    // The counter nests a second pair of parentheses; a match that stops at the first closing one
    // would miss this name.
    QTest::newRow("Dropbox, a second one") << u"hibinowa (host's conflicted copy 2026-12-15 (1)).INI"_qs << true;
    QTest::newRow("Dropbox, a Japanese host") << u"hibinowa (山田のPC's conflicted copy 2026-12-15).INI"_qs << true;
    QTest::newRow("the file itself") << u"hibinowa.INI"_qs << false;
    QTest::newRow("another program's copy") << u"other.sync-conflict-20261215-101112-ABCDEFG.INI"_qs << false;
    QTest::newRow("a longer name") << u"hibinowa2.sync-conflict-20261215-101112-ABCDEFG.INI"_qs << false;
    // The name starts like a Syncthing copy but goes on after .INI, which keeps a copy merged once
    // from being listed again.
    QTest::newRow("already merged") << u"hibinowa.sync-conflict-20261215-101112-ABCDEFG.INI.merged-20261215-120000"_qs
                                    << false;
    // The extension is compared with its case: .ini is not .INI.
    QTest::newRow("another extension") << u"hibinowa.sync-conflict-20261215-101112-ABCDEFG.ini"_qs << false;
    QTest::newRow("a backup") << u"hibinowa-2026-12-15.INI"_qs << false;
    // The date has seven digits, 2026121, instead of eight.
    QTest::newRow("malformed Syncthing") << u"hibinowa.sync-conflict-2026121-101112-ABCDEFG.INI"_qs << false;
}

void SyncConflictsTest::copyNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isCopy);
    // The errand file's own name is in the list too and has to be left out for each row.
    QCOMPARE(conflictCopyNames(u"hibinowa.INI"_qs, {u"hibinowa.INI"_qs, name}),
             isCopy ? QStringList{name} : QStringList());
}

void SyncConflictsTest::mergedName_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("merged");

    const QString nextcloud = u"hibinowa (conflicted copy 2026-12-15 101112).INI"_qs;
    const QString added = u".merged-20261215-130405"_qs; // 23 bytes
    QTest::newRow("Nextcloud") << nextcloud << 1 << nextcloud + added;
    QTest::newRow("a second attempt") << nextcloud << 2 << nextcloud + added + u"-2"_qs;
    QTest::newRow("just fitting") << u"a"_qs.repeated(232) << 1 << u"a"_qs.repeated(232) + added;
    // The whole name would take 255 + 23 = 278 bytes, so its last 23 go, .INI among them.
    QTest::newRow("255 bytes") << u"a"_qs.repeated(251) + u".INI"_qs << 1 << u"a"_qs.repeated(232) + added;
    // The ending -10 takes three bytes more: 255 - 23 - 3 leaves 229 for the copy's name.
    QTest::newRow("255 bytes, a tenth attempt")
        << u"a"_qs.repeated(251) + u".INI"_qs << 10 << u"a"_qs.repeated(229) + added + u"-10"_qs;
    // 232 bytes would end in the middle of the 78th: 77 are kept.
    QTest::newRow("three-byte characters") << u"あ"_qs.repeated(85) << 1 << u"あ"_qs.repeated(77) + added;
    // Four bytes and two UTF-16 units each: 1 + 57 × 4 bytes are kept.
    QTest::newRow("characters beyond the BMP")
        << u"x"_qs + u"😀"_qs.repeated(63) << 1 << u"x"_qs + u"😀"_qs.repeated(57) + added;
}

void SyncConflictsTest::mergedName()
{
    QFETCH(QString, copyName);
    QFETCH(int, attempt);
    QFETCH(QString, merged);
    const QString name = mergedCopyName(copyName, QDateTime(QDate(2026, 12, 15), QTime(13, 4, 5)), attempt);
    QCOMPARE(name, merged);
    // The limit counts UTF-8 bytes, not QString units: あ is one unit but three bytes.
    QVERIFY(name.toUtf8().size() <= 255);
}

void SyncConflictsTest::mergePlan()
{
    // One day for each case: 01 is equal on both sides, 02 is missing from the copy, 03 differs,
    // 04 is missing here, 05 is empty here, and 06 is missing here and empty in the copy. Just 04
    // and 05 are added, and just 03 is a conflict.
    const QMap<QString, QString> here{{u"20261201"_qs, u"同じ"_qs},
                                      {u"20261202"_qs, u"こちらだけ"_qs},
                                      {u"20261203"_qs, u"こちらの文"_qs},
                                      {u"20261205"_qs, QString()}};
    const QMap<QString, QString> copy{{u"20261201"_qs, u"同じ"_qs},
                                      {u"20261203"_qs, u"コピーの文"_qs},
                                      {u"20261204"_qs, u"コピーだけ"_qs},
                                      {u"20261205"_qs, u"こちらでは空"_qs},
                                      {u"20261206"_qs, QString()}};
    const ConflictMerge merge = planMerge(here, copy);
    QCOMPARE(merge.added,
             (QMap<QString, QString>{{u"20261204"_qs, u"コピーだけ"_qs}, {u"20261205"_qs, u"こちらでは空"_qs}}));
    // A mismatch ends the test here, before conflicts[0] is read from an empty list.
    QCOMPARE(merge.conflicts.size(), 1);
    QCOMPARE(merge.conflicts[0].section, u"20261203"_qs);
    QCOMPARE(merge.conflicts[0].here, u"こちらの文"_qs);
    QCOMPARE(merge.conflicts[0].copy, u"コピーの文"_qs);
}

void SyncConflictsTest::choices_data()
{
    QTest::addColumn<ConflictChoice>("choice");
    QTest::addColumn<QString>("saved"); // empty: the day is not saved

    QTest::newRow("こちらを残す") << ConflictChoice::KeepThis << QString();
    QTest::newRow("コピーを採る") << ConflictChoice::TakeCopy << u"コピー\r\n二行目"_qs;
    // Both texts are kept with an empty line between them, this side's first.
    QTest::newRow("両方を残す") << ConflictChoice::KeepBoth << u"こちら\r\n\r\nコピー\r\n二行目"_qs;
}

void SyncConflictsTest::choices()
{
    QFETCH(ConflictChoice, choice);
    QFETCH(QString, saved);

    ConflictMerge merge = planMerge({{u"20261203"_qs, u"こちら"_qs}},
                                    {{u"20261203"_qs, u"コピー\r\n二行目"_qs}, {u"20261204"_qs, u"足す"_qs}});
    merge.conflicts[0].choice = choice;
    // The day that only the copy has is saved whichever choice is made for the other.
    QMap<QString, QString> expected{{u"20261204"_qs, u"足す"_qs}};
    if (!saved.isEmpty())
        expected.insert(u"20261203"_qs, saved);
    QCOMPARE(merge.errandsToSave(), expected);
}

QTEST_GUILESS_MAIN(SyncConflictsTest)
#include "tst_sync_conflicts.moc"
