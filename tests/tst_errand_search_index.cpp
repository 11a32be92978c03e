/*
 * Tests the search over all errands against a list in memory instead of a file. The list hands the
 * index two callbacks, one that reads the errands and one that tells the file's version, and
 * counts the reads. Tables check which spellings find each other, that half a character finds
 * nothing, and which days are coming. The last test walks one index through saves, a vanished file
 * and a forget, counting reads after each step to show when the kept errands are used and when
 * they are dropped.
 */
#include "search/errand_search_folding.h"
#include "search/errand_search_index.h"

#include <QTest>

// The search of every month without its window: what it folds, what it finds, what is coming, and
// when it reads the file again.
namespace {

// A source whose "file" is a list the test changes, with a version the test turns.
struct ListedErrands {
    // Both callbacks capture this, so the object must outlive the index made from it and must not
    // be moved meanwhile. They look at the members when called, so later changes are seen.
    ErrandSearchSource source()
    {
        return {.readErrands =
                    [this] {
                        // Counts calls of the reader and not of the version check, which may be
                        // asked freely.
                        ++reads;
                        return errands;
                    },
                .fileVersion = [this] { return version; }};
    }
    // A save: the errands change, and so does the file's version.
    void save(const QList<DatedErrand> &changed)
    {
        errands = changed;
        // The inode goes up by one from the last version, or starts at 1 when there is none, so
        // two saves in a row differ in version even with equal errands.
        version = FileVersion{.inode = version ? version->inode + 1 : 1};
    }

    QList<DatedErrand> errands;
    std::optional<FileVersion> version;
    int reads = 0;
};

// Keeps the order it is given, so comparisons also check the order of the index's answer.
QList<QDate> daysOf(const QList<DatedErrand> &errands)
{
    QList<QDate> days;
    for (const DatedErrand &errand : errands)
        days << errand.day;
    return days;
}

} // namespace

class ErrandSearchIndexTest : public QObject {
    Q_OBJECT
private slots:
    void foldsWidthAndKana_data();
    void foldsWidthAndKana();
    void findsWholeCharacters_data();
    void findsWholeCharacters();
    void listsWhatIsComing_data();
    void listsWhatIsComing();
    void readsTheFileAgainOnlyWhenItChanged();
};

void ErrandSearchIndexTest::foldsWidthAndKana_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("found");

    QTest::newRow("hiragana finds katakana") << u"ごみ"_qs << u"ゴミの日"_qs << true;
    QTest::newRow("katakana finds hiragana") << u"ゴミ"_qs << u"ごみの日"_qs << true;
    // Half-width ｺﾞ is two characters, the kana and its voicing mark, and must fold into the one
    // character ゴ before the texts are compared.
    QTest::newRow("hiragana finds half-width") << u"ごみ"_qs << u"ｺﾞﾐの日"_qs << true;
    QTest::newRow("half-width finds hiragana") << u"ｺﾞﾐ"_qs << u"ごみの日"_qs << true;
    QTest::newRow("half-width finds katakana") << u"ｺﾞﾐ"_qs << u"ゴミの日"_qs << true;
    QTest::newRow("ﾊﾟ is パ") << u"パン"_qs << u"ﾊﾟﾝを買う"_qs << true;
    QTest::newRow("ﾊﾞ is バ") << u"ﾊﾞｽ"_qs << u"バスで行く"_qs << true;
    // Both are ハ with a mark; folding that dropped the mark, or took one for the other, would find
    // this.
    QTest::newRow("ﾊﾟ is not バ") << u"ﾊﾟｽ"_qs << u"バスで行く"_qs << false;
    QTest::newRow("ﾊﾞ is not ハ") << u"ﾊﾞｽ"_qs << u"ハスの花"_qs << false;
    QTest::newRow("ｰ is ー") << u"ｺｰﾋｰ"_qs << u"コーヒー豆"_qs << true;
    QTest::newRow("ー is ｰ") << u"コーヒー"_qs << u"ｺｰﾋｰ豆"_qs << true;
    QTest::newRow("ｳﾞ is ヴ") << u"ヴァイオリン"_qs << u"ｳﾞｧｲｵﾘﾝ教室"_qs << true;
    QTest::newRow("ゔ is ヴ") << u"ゔぁいおりん"_qs << u"ヴァイオリン教室"_qs << true;
    QTest::newRow("ヴ is not ウ") << u"ヴ"_qs << u"ウール"_qs << false;
    QTest::newRow("full-width digits") << u"１０時"_qs << u"歯医者 10時"_qs << true;
    QTest::newRow("digits find full-width") << u"10時"_qs << u"歯医者 １０時"_qs << true;
    QTest::newRow("full-width Latin") << u"ＡＢＣ"_qs << u"ABC マート"_qs << true;
    QTest::newRow("Latin finds full-width") << u"ABC"_qs << u"ＡＢＣ マート"_qs << true;
    // Width is folded but letter case is not: ＡＢＣ becomes ABC, which abc does not contain.
    QTest::newRow("case still counts") << u"ＡＢＣ"_qs << u"abc マート"_qs << false;
    QTest::newRow("full-width space") << u"歯医者 10"_qs << u"歯医者　10時"_qs << true;
    // The voiced iteration marks ゞ and ヾ fold as the kana around them do.
    QTest::newRow("iteration mark") << u"いすゞ"_qs << u"イスヾ"_qs << true;
    QTest::newRow("kanji unchanged") << u"歯医者"_qs << u"歯科医"_qs << false;
    QTest::newRow("voiced is not unvoiced") << u"ごみ"_qs << u"コミック"_qs << false;
}

void ErrandSearchIndexTest::foldsWidthAndKana()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, found);

    ListedErrands file;
    // Set without a save, so the version stays empty; the index must still read the errands when
    // first asked.
    file.errands = {{QDate(2026, 12, 16), stored}};
    ErrandSearchIndex index(file.source());
    QCOMPARE(daysOf(index.daysContaining(typed)), found ? QList<QDate>{QDate(2026, 12, 16)} : QList<QDate>());
}

void ErrandSearchIndexTest::findsWholeCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");

    const QString yoshi = u"𠮷"_qs; // one character, two UTF-16 units
    QTest::newRow("the whole character") << yoshi << true;
    // A lone surrogate, D842, is in the stored text as a UTF-16 unit but is no character of it, so
    // a plain substring search would wrongly find it.
    QTest::newRow("its first half") << QString(yoshi[0]) << false;
    QTest::newRow("its second half") << QString(yoshi[1]) << false;
    // An empty text is contained in every string, yet the index must answer with no day.
    QTest::newRow("nothing typed") << QString() << false;
}

void ErrandSearchIndexTest::findsWholeCharacters()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);

    ListedErrands file;
    file.errands = {{QDate(2026, 12, 16), u"𠮷野家で昼"_qs}};
    ErrandSearchIndex index(file.source());
    QCOMPARE(index.daysContaining(typed).size(), found ? 1 : 0);
}

void ErrandSearchIndexTest::listsWhatIsComing_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<QDate>>("coming");

    // The day asked from counts as coming, so the 16th is in the list while the 1st is past.
    QTest::newRow("today has an errand") << QDate(2026, 12, 16)
                                         << QList<QDate>{QDate(2026, 12, 16), QDate(2026, 12, 24), QDate(2027, 1, 1)};
    QTest::newRow("today has none") << QDate(2026, 12, 17) << QList<QDate>{QDate(2026, 12, 24), QDate(2027, 1, 1)};
    QTest::newRow("after the last") << QDate(2027, 1, 2) << QList<QDate>();
    QTest::newRow("before the first") << QDate(2000, 1, 1)
                                      << QList<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 16), QDate(2026, 12, 24),
                                                      QDate(2027, 1, 1)};
}

void ErrandSearchIndexTest::listsWhatIsComing()
{
    QFETCH(QDate, today);
    QFETCH(QList<QDate>, coming);

    // In the file's order, which is not the dates'; a day without an errand and one that names no
    // date are left out.
    ListedErrands file;
    file.errands = {{QDate(2027, 1, 1), u"初詣"_qs},     {QDate(2026, 12, 16), u"買い物"_qs},
                    {QDate(2026, 12, 20), QString()},    {QDate(), u"どの日でもない"_qs},
                    {QDate(2026, 12, 24), u"ケーキ"_qs}, {QDate(2026, 12, 1), u"歯医者"_qs}};
    ErrandSearchIndex index(file.source());
    // The answer is sorted by date: the 1 January 2027 errand stands first in the file and comes
    // last here.
    QCOMPARE(daysOf(index.daysFrom(today)), coming);
}

void ErrandSearchIndexTest::readsTheFileAgainOnlyWhenItChanged()
{
    ListedErrands file;
    file.save({{QDate(2026, 12, 16), u"歯医者"_qs}});
    ErrandSearchIndex index(file.source());

    QCOMPARE(index.daysContaining(u"歯"_qs).size(), 1);
    QCOMPARE(file.reads, 1);
    // Keystrokes on the same file scan what was read.
    QCOMPARE(index.daysContaining(u"歯医"_qs).size(), 1);
    // What is coming is answered from the same kept errands as the text search, without a read of
    // its own.
    QCOMPARE(index.daysFrom(QDate(2026, 1, 1)).size(), 1);
    QCOMPARE(file.reads, 1);

    // A save is found by the next keystroke.
    file.save({{QDate(2026, 12, 16), u"歯医者"_qs}, {QDate(2026, 12, 17), u"はいしゃ：歯医者"_qs}});
    QCOMPARE(daysOf(index.daysContaining(u"歯医者"_qs)), (QList<QDate>{QDate(2026, 12, 16), QDate(2026, 12, 17)}));
    QCOMPARE(file.reads, 2);
    // Only the 17th has the reading written out in kana; kanji are not matched by how they are
    // read.
    QCOMPARE(index.daysContaining(u"ハイシャ"_qs).size(), 1);
    QCOMPARE(file.reads, 2);

    // The file taken away: nothing is found, and nothing kept stands in for it.
    file.errands.clear();
    // Having no version now, after having one, counts as a change, hence the third read.
    file.version.reset();
    QCOMPARE(index.daysContaining(u"歯医者"_qs).size(), 0);
    QCOMPARE(file.reads, 3);

    // Let go of, the errands are read again at the next question, even of the same file.
    file.save({{QDate(2026, 12, 18), u"歯医者"_qs}});
    // This save starts again at inode 1, the version of the very first save. It is still read,
    // because the last state seen was a missing file.
    QCOMPARE(index.daysContaining(u"歯医者"_qs).size(), 1);
    QCOMPARE(file.reads, 4);
    // The version stays as it is, so the fifth read below can come from nothing but this call.
    index.forget();
    QCOMPARE(index.daysContaining(u"歯医者"_qs).size(), 1);
    QCOMPARE(file.reads, 5);
}

QTEST_GUILESS_MAIN(ErrandSearchIndexTest)
#include "tst_errand_search_index.moc"
