/*
 * Tests the errand store against real files, comparing the exact bytes left on the disk as well as
 * what is read back. Most tests are tables that give the file before, the call's arguments and the
 * file after; many rows run once for each of five encodings. The conditional saves and removals
 * are handed what the caller read earlier and must leave the file alone when it no longer says so.
 * A counter hooked in by addAfterSave checks that listeners hear once of a write and not at all
 * when nothing was written. Outright failures, such as a store without a file or a text that
 * cannot be kept, are expected as AppError.
 */
#include "errand_file/errand_store.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/text_encoding.h"
#include "errand_file/save_refusal.h"
#include "errand_fixture.h"
#include "foundation/app_error.h"
#include "test_files.h"

#include <QTest>

#include <optional>

namespace {

using Kind = TextEncoding::Kind;
using Values = QList<std::optional<QString>>;

// A file that holds `text` in `kind`, its byte order mark and all.
QByteArray encoded(Kind kind, const QString &text)
{
    // The encoded text is taken without a check, so `text` must be one that `kind` can hold; the
    // emoji rows therefore build their result in UTF-16LE and not in CP932.
    const TextEncoding encoding(kind);
    return encoding.byteOrderMark() + *encoding.encode(text);
}

// The encodings a user's file comes in, each the same text in other bytes.
const struct {
    // Goes into the row names, so a failure tells which encoding broke.
    const char *name;
    Kind kind;
} encodings[] = {{"UTF-8", Kind::Utf8},
                 {"UTF-8 with BOM", Kind::Utf8WithBom},
                 {"CP932", Kind::Cp932},
                 {"UTF-16LE", Kind::Utf16Le},
                 {"UTF-16BE", Kind::Utf16Be}};

// A section as the rows of a table write it: its name and each value, "(none)" for a missing one.
QString listed(const ErrandStore::StoredSection &section)
{
    // Keeps a missing value apart from an empty one: a section with a rule, an empty start and no
    // text is listed as "Repeat-1|FREQ=DAILY||(none)".
    QStringList fields{section.section};
    for (const std::optional<QString> &value : section.values)
        fields << value.value_or(QStringLiteral("(none)"));
    return fields.join(u'|');
}

// The values as a save takes them, each there.
Values present(const QStringList &values)
{
    // An empty string becomes a value that is there and empty, not a missing one, which is how a
    // key written as "UNTIL=" must read back.
    return Values(values.cbegin(), values.cend());
}

} // namespace

// What the windows are given: one day, many days, every day, a save; the sections of repeating errands,
// whole; and a store that does not know where its file is.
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
    void sectionsNamed_data();
    void sectionsNamed();
    void sectionsNamedReadALongTextWhole_data();
    void sectionsNamedReadALongTextWhole();
    void savesASectionOnlyOverWhatWasRead_data();
    void savesASectionOnlyOverWhatWasRead();
    void removesASectionOnlyAsItWasRead_data();
    void removesASectionOnlyAsItWasRead();
    void removalKeepsHowTheFileReads_data();
    void removalKeepsHowTheFileReads();
    void unknownFileReadsNothingAndRefusesSaves();
};

void ErrandStoreTest::readsAndSaves()
{
    TestErrandFile file;
    ErrandStore store(file.path());
    QCOMPARE(store.path(), file.path());
    // Asked before the file exists: no errand and no error.
    QCOMPARE(store.errandOf(u"20261215"_qs), QString());
    store.save(u"20261215"_qs, u"歯医者\r\n15時"_qs);
    store.save(u"20261216"_qs, u"買い物"_qs);
    QCOMPARE(store.errandOf(u"20261215"_qs), u"歯医者\r\n15時"_qs);
    // The answers follow the order of the question, not of the file, with an empty string holding
    // the place of a day that has none.
    QCOMPARE(store.errandsOf({u"20261216"_qs, u"20261217"_qs, u"20261215"_qs}),
             (QStringList{u"買い物"_qs, QString(), u"歯医者\r\n15時"_qs}));
}

void ErrandStoreTest::everyDay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("days"); // yyyyMMdd=errand

    QTest::newRow("in the file's order") << QByteArray("[20261216]\r\nYouzi=b\r\n[20261215]\r\nYouzi=a\r\n")
                                         << QStringList{u"20261216=b"_qs, u"20261215=a"_qs};
    // One day of six sections is left. The others fall out one by one: a name that is no date, an
    // empty errand, a section without Youzi, a name of seven digits, and month 13. The comment
    // line before the last Youzi does not hide it.
    QTest::newRow("empty errands and other sections left out")
        << QByteArray(
               "[Settings]\r\nYouzi=x\r\n[20261215]\r\nYouzi=\r\n[20261216]\r\nOther=y\r\n[2026121]\r\nYouzi=z\r\n"
               "[20261301]\r\nYouzi=w\r\n[20261217]\r\n; a comment\r\nYouzi=c\r\n")
        << QStringList{u"20261217=c"_qs};
    QTest::newRow("a repeated section: the first wins")
        << QByteArray("[20261215]\r\nYouzi=first\r\n[20261215]\r\nYouzi=second\r\n")
        << QStringList{u"20261215=first"_qs};
    // E2 80 A8 is U+2028 in UTF-8, the one character that stands for a line break inside a value;
    // it is read as CR LF. The four-digit year 0005 must come back with its zeros.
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
    // A row without bytes stands for a file that does not exist, not for an empty one.
    if (!bytes.isEmpty())
        file.seed(bytes);
    QStringList read;
    // The store gives real dates, so printing them back as yyyyMMdd also checks that they were
    // parsed as the right day.
    for (const DatedErrand &day : ErrandStore(file.path()).allErrands())
        read << day.day.toString(u"yyyyMMdd"_qs) + u'=' + day.errand;
    QCOMPARE(read, days);
}

void ErrandStoreTest::savesOnlyOverTheErrandOpened_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QByteArray>("after"); // empty: the save is refused and the file stays as before

    // The literal is split after the escape because a hex escape takes every hex digit that
    // follows: the 15 of 15時 would otherwise become part of \xa8.
    const QByteArray file("; memo\r\n[20261215]\r\nYouzi=歯医者\xe2\x80\xa8"
                          "15時\r\n[20261216]\r\nYouzi=b\r\n");
    // What was opened has CR LF where the file has U+2028, so the comparison must be made on the
    // errand as read and not on the bytes. The comment and the other day stay as they were.
    QTest::newRow("still as opened") << file << u"歯医者\r\n15時"_qs
                                     << QByteArray("; memo\r\n[20261215]\r\nYouzi=new\r\n[20261216]\r\nYouzi=b\r\n");
    // Only the first of the two lines was opened; a text that merely begins the same is a changed
    // one.
    QTest::newRow("changed since") << file << u"歯医者"_qs << QByteArray();
    // An empty text stands for a day that had no errand when opened, so an errand found there now
    // is somebody else's.
    QTest::newRow("added since") << file << QString() << QByteArray();
    QTest::newRow("removed since") << QByteArray("[20261216]\r\nYouzi=b\r\n") << u"歯医者"_qs << QByteArray();
    // A day without a section gets one at the end of the file, behind later dates; the sections
    // are not sorted.
    QTest::newRow("still missing") << QByteArray("[20261216]\r\nYouzi=b\r\n") << QString()
                                   << QByteArray("[20261216]\r\nYouzi=b\r\n[20261215]\r\nYouzi=new\r\n");
    // Key without value and no key at all count as the same opened state; the existing section is
    // filled instead of a second one being added.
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
    // One column decides all three checks: with an empty `after` the save answers false, the bytes
    // stay and nobody is told.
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
    // The 15th has a section and is changed in place; the 16th has none and goes to the end.
    // Neither depends on the order in which the row lists them.
    QTest::newRow("two days") << file << QStringList{u"20261216=b"_qs, u"20261215=new"_qs}
                              << QByteArray("; memo\r\n[20261215]\r\nYouzi=new\r\n[20261216]\r\nYouzi=b\r\n");
    QTest::newRow("one day, no file yet")
        << QByteArray() << QStringList{u"20261215=a"_qs} << QByteArray("[20261215]\r\nYouzi=a\r\n");
    // Nothing to save must not create a file either, which the next row checks.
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
    // The day is what stands before the first = and the errand everything after it, so an errand
    // may itself contain an equals sign.
    for (const QString &day : errands)
        byDay.insert(day.section(u'=', 0, 0), day.section(u'=', 1));
    ErrandStore store(file.path());
    int told = 0;
    store.addAfterSave([&] { ++told; });
    store.saveMany(byDay);
    QCOMPARE(file.exists(), !after.isEmpty());
    QCOMPARE(file.bytes(), after);
    // Two days in one call make one write, and so one notice and not two.
    QCOMPARE(told, errands.isEmpty() ? 0 : 1);
}

void ErrandStoreTest::sectionsNamed_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("sections"); // listed()

    // The values come back in this order whatever order the file has the keys in.
    const QStringList keys{u"RRULE"_qs, u"DTSTART"_qs, u"Youzi"_qs};
    const QString prefix = u"Repeat-"_qs;
    // [RepeatX] and [Repeat] share letters with the prefix but lack its hyphen, so they stay out,
    // as does the day. Repeat-b comes before Repeat-a because nothing is sorted.
    QTest::newRow("in the file's order, other names left out")
        << u"[Repeat-b]\r\nRRULE=FREQ=DAILY\r\nDTSTART=20261201\r\nYouzi=b\r\n[20261224]\r\nYouzi=イブ\r\n"
           "[RepeatX]\r\nYouzi=x\r\n[Repeat]\r\nYouzi=y\r\n[Repeat-a]\r\nYouzi=a\r\n"_qs.toUtf8()
        << prefix << keys << QStringList{u"Repeat-b|FREQ=DAILY|20261201|b"_qs, u"Repeat-a|(none)|(none)|a"_qs};
    // The sections are not merged: the RRULE of the second does not fill the gap in the first,
    // which reads as missing.
    QTest::newRow("of sections of one name the first, whatever its case")
        << QByteArray("[Repeat-1]\r\nYouzi=first\r\n[REPEAT-1]\r\nRRULE=second\r\nYouzi=second\r\n[repeat-1]\r\n"
                      "Youzi=third\r\n[Repeat-2]\r\nYouzi=2\r\n")
        << prefix << keys << QStringList{u"Repeat-1|(none)|(none)|first"_qs, u"Repeat-2|(none)|(none)|2"_qs};
    // Only ASCII letters are compared without case. Full-width letters and é are other characters,
    // so a Unicode-wide folding of names would take in too much here.
    QTest::newRow("the prefix in any ASCII case, names as written")
        << u"[rePEAT-1]\r\nYouzi=a\r\n[ＲＥＰＥＡＴ-2]\r\nYouzi=full-width\r\n[Répeat-3]\r\nYouzi=accent\r\n"_qs
               .toUtf8()
        << u"REPEAT-"_qs << keys << QStringList{u"rePEAT-1|(none)|(none)|a"_qs};
    // Blanks around names, keys and values are dropped, quotes are taken off and keep the blanks
    // inside them. Of two RRULE lines the first counts, and "DTSTART=" is a value that is empty,
    // not missing.
    QTest::newRow("comments, blanks, quotes and keys of any case")
        << QByteArray("Youzi=before any section\r\n  [ Repeat-1 ]  \r\n; RRULE=commented out\r\n"
                      "  rrule = FREQ=WEEKLY  \r\nRRULE=second\r\nDTSTART=\r\nYouzi=\" padded \"\r\n")
        << prefix << keys << QStringList{u"Repeat-1|FREQ=WEEKLY|| padded "_qs};
    QTest::newRow("line breaks as CR LF") << u"[Repeat-1]\r\nYouzi=一行目\u2028二行目\r\n"_qs.toUtf8() << prefix
                                          << QStringList{u"Youzi"_qs} << QStringList{u"Repeat-1|一行目\r\n二行目"_qs};
    // Even a section whose name is empty is listed, so a caller that passes no prefix also gets
    // the days.
    QTest::newRow("an empty prefix: every section")
        << QByteArray("[20261224]\r\nYouzi=a\r\n[]\r\nYouzi=b\r\n[Repeat-1]\r\nYouzi=c\r\n") << QString()
        << QStringList{u"Youzi"_qs} << QStringList{u"20261224|a"_qs, u"|b"_qs, u"Repeat-1|c"_qs};
    QTest::newRow("no such section") << QByteArray("[20261224]\r\nYouzi=a\r\n") << prefix << keys << QStringList();
    QTest::newRow("no file") << QByteArray() << prefix << keys << QStringList();
    // One text run through all five encodings. It has a comment, a day and a second section of the
    // same name around the section wanted, so each of them must be told apart in two-byte units as
    // well.
    const QString file = u"; 繰り返し\r\n[20261224]\r\nYouzi=イブ\r\n[Repeat-1]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=25\r\n"
                         "DTSTART=20261225\r\nYouzi=給料日\r\n[repeat-1]\r\nYouzi=二つ目\r\n"_qs;
    for (const auto &encoding : encodings) {
        QTest::addRow("%s", encoding.name) << encoded(encoding.kind, file) << prefix << keys
                                           << QStringList{u"Repeat-1|FREQ=MONTHLY;BYMONTHDAY=25|20261225|給料日"_qs};
    }
}

void ErrandStoreTest::sectionsNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, prefix);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, sections);

    TestErrandFile file;
    if (!bytes.isEmpty())
        file.seed(bytes);
    QStringList read;
    for (const ErrandStore::StoredSection &section : ErrandStore(file.path()).sectionsNamed(prefix, keys))
        read << listed(section);
    QCOMPARE(read, sections);
}

// A repeat's text may be longer than a piece of a read: it is read whole, with the short keys before it,
// and the sections after it are read as ever. What is written "<text>" in a row is a text three pieces
// long.
void ErrandStoreTest::sectionsNamedReadALongTextWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("sections"); // listed()

    const QString repeat = u"[Repeat-1]\r\nRRULE=FREQ=DAILY\r\nDTSTART=20261201\r\nYouzi=<text>\r\n"_qs;
    const QString after = u"[REPEAT-1]\r\nYouzi=二つ目\r\n[Repeat-2]\r\nRRULE=FREQ=WEEKLY\r\nYouzi=短い\r\n"_qs;
    const QStringList bothRead{u"Repeat-1|FREQ=DAILY|20261201|<text>"_qs, u"Repeat-2|FREQ=WEEKLY|(none)|短い"_qs};
    for (const auto &encoding : encodings) {
        QTest::addRow("%s: the text after the short keys", encoding.name)
            << encoded(encoding.kind, repeat + after) << bothRead;
    }
    // Here REPEAT-1 is the first of its name, so it is listed, while in the rows above it was the
    // second and was passed over.
    QTest::newRow("a long day before, passed over")
        << (u"[20261224]\r\nYouzi=<text>\r\n"_qs + after).toUtf8()
        << QStringList{u"REPEAT-1|(none)|(none)|二つ目"_qs, u"Repeat-2|FREQ=WEEKLY|(none)|短い"_qs};
    // The skipped section is longer than a piece, so the reader must find Repeat-2 after going
    // through several pieces it has no use for.
    QTest::newRow("a long second section of a name, passed over")
        << u"[Repeat-1]\r\nYouzi=一つ目\r\n[repeat-1]\r\nYouzi=<text>\r\n[Repeat-2]\r\nYouzi=短い\r\n"_qs.toUtf8()
        << QStringList{u"Repeat-1|(none)|(none)|一つ目"_qs, u"Repeat-2|(none)|(none)|短い"_qs};
    // What the contract leaves out: the lines after the text's, in a section longer than a piece.
    QTest::newRow("a key after the text in a long section reads as missing")
        << u"[Repeat-1]\r\nRRULE=FREQ=DAILY\r\nYouzi=短い\r\nMEMO=<text>\r\nDTSTART=20261201\r\n[Repeat-2]\r\n"
           "DTSTART=20261202\r\nYouzi=b\r\n"_qs.toUtf8()
        << QStringList{u"Repeat-1|FREQ=DAILY|(none)|短い"_qs, u"Repeat-2|(none)|20261202|b"_qs};
}

void ErrandStoreTest::sectionsNamedReadALongTextWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, sections);

    // 長 takes two bytes in CP932 and UTF-16 and three in UTF-8, so the text is at least 6 ×
    // defaultPieceSize bytes in the file, well past one read.
    const QString text = QString(3 * ReadBuffer::defaultPieceSize, u'長');
    const QByteArray marker = "<text>";
    // Judged before the long text goes in, from the row's own bytes. The marker must be encoded
    // the same way, or it would not be found in a UTF-16 file, where each of its letters is two
    // bytes.
    const TextEncoding encoding = TextEncoding::of(bytes);
    bytes.replace(*encoding.encode(QString::fromLatin1(marker)), *encoding.encode(text));
    TestErrandFile file;
    file.seed(bytes);
    QStringList read;
    // The long text is turned back into the marker so that rows stay short and a failure can be
    // read. A text cut short would not match `text` and would stay as it is, failing the
    // comparison.
    for (const ErrandStore::StoredSection &section :
         ErrandStore(file.path()).sectionsNamed(u"Repeat-"_qs, {u"RRULE"_qs, u"DTSTART"_qs, u"Youzi"_qs}))
        read << listed(section).replace(text, QString::fromLatin1(marker));
    QCOMPARE(read, sections);
}

void ErrandStoreTest::savesASectionOnlyOverWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("keys");
    // One entry for each key, in the same order; an entry without a value says that the key was
    // not there when the section was read.
    QTest::addColumn<Values>("expected");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("after"); // empty: refused, the file as before

    const QStringList keys{u"RRULE"_qs, u"DTSTART"_qs, u"Youzi"_qs};
    const QStringList allKeys{u"RRULE"_qs, u"DTSTART"_qs, u"UNTIL"_qs, u"HOLIDAYS"_qs, u"EXDATE"_qs, u"Youzi"_qs};
    // The file's Repeat-1 has no DTSTART, hence the missing value in the middle.
    const Values asRead{u"FREQ=MONTHLY;BYMONTHDAY=25"_qs, std::nullopt, u"給料日"_qs};
    const QStringList changed{u"FREQ=MONTHLY;BYMONTHDAY=-1"_qs, u"20261231"_qs, u"月末の支払い"_qs};
    const QString file =
        u"; 用事の手帳\r\n[20261224]\r\nYouzi=イブ\r\n[Repeat-1]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=25\r\n"
        "MEMO=手書きのメモ\r\nYouzi=給料日\r\n; 手で書いた注釈\r\n[20261225]\r\nYouzi=クリスマス\r\n"_qs;
    // RRULE and Youzi change on their own lines. DTSTART is new and goes after the section's last
    // key, before the handwritten comment, and the unknown MEMO line stays where it was.
    const QString edited =
        u"; 用事の手帳\r\n[20261224]\r\nYouzi=イブ\r\n[Repeat-1]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=-1\r\n"
        "MEMO=手書きのメモ\r\nYouzi=月末の支払い\r\nDTSTART=20261231\r\n; 手で書いた注釈\r\n"
        "[20261225]\r\nYouzi=クリスマス\r\n"_qs;
    // A new section goes to the end with its keys in the order given. Empty values are written
    // too, as "UNTIL=", so they read back as empty and not as missing.
    const QString appended = file + u"[Repeat-2]\r\nRRULE=FREQ=WEEKLY;BYDAY=TU,FR\r\nDTSTART=20261201\r\nUNTIL=\r\n"
                                    "HOLIDAYS=KEEP\r\nEXDATE=\r\nYouzi=ゴミ出し\r\n"_qs;
    const QStringList newRepeat{
        u"FREQ=WEEKLY;BYDAY=TU,FR"_qs, u"20261201"_qs, QString(), u"KEEP"_qs, QString(), u"ゴミ出し"_qs};
    for (const auto &encoding : encodings) {
        const QByteArray before = encoded(encoding.kind, file);
        // As many missing values as there are keys: the caller says that it found no such section.
        QTest::addRow("%s: a new section, its keys in order", encoding.name)
            << before << u"Repeat-2"_qs << allKeys << Values(allKeys.size()) << newRepeat
            << encoded(encoding.kind, appended);
        QTest::addRow("%s: keys changed and added, an unknown key and a comment kept", encoding.name)
            << before << u"Repeat-1"_qs << keys << asRead << changed << encoded(encoding.kind, edited);
        QTest::addRow("%s: a key changed meanwhile", encoding.name)
            << before << u"Repeat-1"_qs << keys << Values{u"FREQ=MONTHLY;BYMONTHDAY=20"_qs, std::nullopt, u"給料日"_qs}
            << changed << QByteArray();
        // The caller found no section, but one is there now; saving would overwrite what somebody
        // else wrote.
        QTest::addRow("%s: the section appeared meanwhile", encoding.name)
            << before << u"Repeat-1"_qs << keys << Values(keys.size()) << changed << QByteArray();
    }
    const QByteArray before = file.toUtf8();
    // Names are compared without regard to case, so Repeat-1 counts as the section asked for.
    // Without that, a second section would be added that reads pass over.
    QTest::newRow("a section of the name in another case is the same")
        << before << u"REPEAT-1"_qs << keys << Values(keys.size()) << changed << QByteArray();
    // A DTSTART was read earlier and the file has none now; a key that vanished refuses the save
    // just as a changed one does.
    QTest::newRow("a key gone meanwhile")
        << before << u"Repeat-1"_qs << keys << Values{asRead[0], u"20261225"_qs, asRead[2]} << changed << QByteArray();
    QTest::newRow("the text changed meanwhile")
        << before << u"Repeat-1"_qs << keys << Values{asRead[0], std::nullopt, u"給料"_qs} << changed << QByteArray();
    // Values were read but the section is no longer there. The save must not bring back a repeat
    // that was removed elsewhere.
    QTest::newRow("the section gone meanwhile")
        << before << u"Repeat-3"_qs << keys << asRead << changed << QByteArray();
    QTest::newRow("a new file") << QByteArray() << u"Repeat-1"_qs << QStringList{u"RRULE"_qs, u"Youzi"_qs} << Values(2)
                                << QStringList{u"FREQ=DAILY"_qs, u"毎日"_qs}
                                << QByteArray("[Repeat-1]\r\nRRULE=FREQ=DAILY\r\nYouzi=毎日\r\n");
    // The expected text has CR LF while the file has U+2028: the value is converted both when it
    // is compared and when it is written.
    QTest::newRow("a text of several lines, as read and as saved")
        << u"[Repeat-1]\r\nYouzi=一行目\u2028二行目\r\n"_qs.toUtf8() << u"Repeat-1"_qs << QStringList{u"Youzi"_qs}
        << Values{u"一行目\r\n二行目"_qs} << QStringList{u"三行目\r\n四行目"_qs}
        << u"[Repeat-1]\r\nYouzi=三行目\u2028四行目\r\n"_qs.toUtf8();
    // CP932 has no code for the cake, so the whole file changes its encoding, and the lines that
    // were not edited must survive the change too.
    QTest::newRow("CP932 that cannot take the text becomes UTF-16LE")
        << encoded(Kind::Cp932, file) << u"Repeat-1"_qs << keys << asRead
        << QStringList{changed[0], changed[1], u"誕生日🎂"_qs}
        << encoded(Kind::Utf16Le, QString(edited).replace(u"月末の支払い"_qs, u"誕生日🎂"_qs));
}

void ErrandStoreTest::savesASectionOnlyOverWhatWasRead()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QStringList, keys);
    QFETCH(Values, expected);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, after);

    TestErrandFile file;
    if (!before.isEmpty()) {
        // As it lay on the disk before: the save takes it at once.
        file.seed(before);
        markWrittenLongAgo(file.path());
    }
    ErrandStore store(file.path());
    int told = 0;
    store.addAfterSave([&] { ++told; });
    QCOMPARE(store.saveSectionIfStill(section, keys, expected, values), !after.isEmpty());
    QCOMPARE(file.bytes(), after.isEmpty() ? before : after);
    // A refusal where there was no file must not leave an empty one behind.
    QCOMPARE(file.exists(), !file.bytes().isEmpty());
    QCOMPARE(told, after.isEmpty() ? 0 : 1);
    // The full name serves as the prefix here. If nothing is found, value(0) gives an empty
    // section, so the comparison fails instead of reading past the end.
    if (!after.isEmpty())
        QCOMPARE(store.sectionsNamed(section, keys).value(0).values, present(values));
}

void ErrandStoreTest::removesASectionOnlyAsItWasRead_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QString>("section");
    // As in the save test, an entry without a value means that the key was not there when read.
    QTest::addColumn<Values>("expected"); // of RRULE and Youzi
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QByteArray>("after"); // the file as before when empty

    const QString top = u"; 用事の手帳\r\n"_qs;
    // The comment after the keys belongs to this piece, because a removal takes everything up to
    // the next section's header, comments included.
    const QString first = u"[Repeat-1]\r\nRRULE=FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=25\r\nYouzi=クリスマス\r\n"
                          "; 十二月の予定\r\n"_qs;
    const QString eve = u"[20261224]\r\nYouzi=イブ\r\n"_qs;
    // The blanks before the header are part of the piece: the removal must start at the beginning
    // of the line and not at the bracket, or they would be left in front of the next section.
    const QString middle = u"  [Repeat-2]\r\nRRULE=FREQ=MONTHLY;BYMONTHDAY=25\r\nYouzi=給料日\r\n"_qs;
    const QString day = u"[20261225]\r\nYouzi=当日\r\n"_qs;
    const QString last = u"[Repeat-3]\r\nRRULE=FREQ=WEEKLY;BYDAY=MO\r\nYouzi=ゴミ出し\r\n"_qs;
    // Put together from pieces so that the file expected after a removal is the same sum with one
    // piece left out.
    const QString file = top + first + eve + middle + day + last;
    const Values ofFirst{u"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=25"_qs, u"クリスマス"_qs};
    const Values ofMiddle{u"FREQ=MONTHLY;BYMONTHDAY=25"_qs, u"給料日"_qs};
    const Values ofLast{u"FREQ=WEEKLY;BYDAY=MO"_qs, u"ゴミ出し"_qs};
    for (const auto &encoding : encodings) {
        const QByteArray before = encoded(encoding.kind, file);
        QTest::addRow("%s: the first section", encoding.name)
            << before << u"Repeat-1"_qs << ofFirst << true << encoded(encoding.kind, top + eve + middle + day + last);
        QTest::addRow("%s: a section in the middle", encoding.name)
            << before << u"Repeat-2"_qs << ofMiddle << true << encoded(encoding.kind, top + first + eve + day + last);
        QTest::addRow("%s: the last section", encoding.name)
            << before << u"Repeat-3"_qs << ofLast << true << encoded(encoding.kind, top + first + eve + middle + day);
        // Dropping the final two characters takes off the CR LF. The removal must then end at the
        // end of the file, and the line break before the section has to stay.
        QTest::addRow("%s: the last section, its last line without a line break", encoding.name)
            << encoded(encoding.kind, file.chopped(2)) << u"Repeat-3"_qs << ofLast << true
            << encoded(encoding.kind, top + first + eve + middle + day);
        // One value still agrees and the other does not; a single difference is enough to refuse.
        QTest::addRow("%s: changed meanwhile", encoding.name)
            << before << u"Repeat-2"_qs << Values{ofMiddle[0], u"給料"_qs} << false << QByteArray();
    }
    const QByteArray before = file.toUtf8();
    // Asked for in capitals, the first of the two goes. The second stays and is from then on the
    // one that reads find.
    QTest::newRow("of sections of one name, the first")
        << (file + u"[repeat-2]\r\nYouzi=二つ目\r\n"_qs).toUtf8() << u"REPEAT-2"_qs << ofMiddle << true
        << (top + first + eve + day + last + u"[repeat-2]\r\nYouzi=二つ目\r\n"_qs).toUtf8();
    // The caller says there was no RRULE, but the file has one, so the section is not as it was
    // read.
    QTest::newRow("a key gone meanwhile")
        << before << u"Repeat-1"_qs << Values{std::nullopt, ofFirst[1]} << false << QByteArray();
    // Values were expected and nothing is there: the answer is false, as for a changed section.
    QTest::newRow("gone meanwhile") << before << u"Repeat-4"_qs << ofLast << false << QByteArray();
    // Nothing was expected and nothing is there: what the caller wants is already so, and the
    // answer is true without a write.
    QTest::newRow("already gone") << before << u"Repeat-4"_qs << Values(2) << true << QByteArray();
    QTest::newRow("no file") << QByteArray() << u"Repeat-1"_qs << Values(2) << true << QByteArray();
    // The literal makes a byte array that is empty but not null. It stands for a file that was
    // written and is now empty, while the null one in the rows above stands for no write.
    QTest::newRow("the only section") << u"[Repeat-1]\r\nYouzi=x\r\n"_qs.toUtf8() << u"Repeat-1"_qs
                                      << Values{std::nullopt, u"x"_qs} << true << QByteArray("");
}

// A removal changes the file only when the section is there as it was read; a section that is gone
// already leaves the file as it is, not even saved again, and nobody is told of a save.
void ErrandStoreTest::removesASectionOnlyAsItWasRead()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(Values, expected);
    QFETCH(bool, removed);
    QFETCH(QByteArray, after);

    TestErrandFile file;
    if (!before.isEmpty()) {
        // As it lay on the disk before: the save takes it at once.
        file.seed(before);
        markWrittenLongAgo(file.path());
    }
    ErrandStore store(file.path());
    // Taken before the call, so that a rewrite with the very same bytes would still show as
    // another version.
    const std::optional<FileVersion> versionBefore = store.versionNow();
    int told = 0;
    store.addAfterSave([&] { ++told; });
    QCOMPARE(store.removeSectionIfStill(section, {u"RRULE"_qs, u"Youzi"_qs}, expected), removed);
    // Tests for null and not for empty, since a removal that leaves an empty file is a write as
    // well.
    const bool wrote = !after.isNull();
    QCOMPARE(file.bytes(), wrote ? after : before);
    // Removing the only section leaves an empty file in place rather than deleting it.
    QCOMPARE(file.exists(), wrote || !before.isEmpty());
    QCOMPARE(told, wrote ? 1 : 0);
    if (!wrote)
        QCOMPARE(store.versionNow(), versionBefore);
}

// A removal leaves the file's bytes deciding the encoding they decided: when what is left would read
// otherwise, it is rewritten as a save of a value would rewrite it.
void ErrandStoreTest::removalKeepsHowTheFileReads_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");   // empty: refused, the file as before
    QTest::addColumn<QString>("text");       // of the repeat removed, as read
    QTest::addColumn<QString>("keptErrand"); // of 20261224

    const QString repeat = u"[Repeat-1]\r\nYouzi=給料日\r\n"_qs;
    // Once 給料日 is gone, the bytes left are plain ASCII and no longer show that the file was CP932.
    // UTF-16LE says what it is by its own form.
    QTest::newRow("CP932 left with ASCII alone becomes UTF-16LE")
        << encoded(Kind::Cp932, u"[20261224]\r\nYouzi=eve\r\n"_qs + repeat)
        << encoded(Kind::Utf16Le, u"[20261224]\r\nYouzi=eve\r\n"_qs) << u"給料日"_qs << u"eve"_qs;
    // E6 97 A5 E6 9C AC: 譌･譛ｬ in CP932, and 日本 in UTF-8, which wins once the repeat's CP932 is gone.
    QTest::newRow("CP932 left with bytes that would read as UTF-8 becomes UTF-16LE")
        << encoded(Kind::Cp932, repeat) + "[20261224]\r\nYouzi=\xE6\x97\xA5\xE6\x9C\xAC\r\n"
        << encoded(Kind::Utf16Le, u"[20261224]\r\nYouzi=譌･譛ｬ\r\n"_qs) << u"給料日"_qs << u"譌･譛ｬ"_qs;
    // C3 BD: ý in UTF-8, ﾃｽ in CP932, which wins once the Japanese in UTF-8 is gone.
    QTest::newRow("UTF-8 left with bytes that would read as CP932 gets its mark")
        << u"[Repeat-1]\r\nYouzi=あ\r\n[20261224]\r\nYouzi=ý\r\n"_qs.toUtf8()
        << encoded(Kind::Utf8WithBom, u"[20261224]\r\nYouzi=ý\r\n"_qs) << u"あ"_qs << u"ý"_qs;
    // C2 80 is valid UTF-8, but in CP932 its 80 is no character, which UTF-16 could not keep.
    QTest::newRow("CP932 left with bytes that are no character is refused")
        << encoded(Kind::Cp932, repeat) + "[20261224]\r\nYouzi=\xC2\x80\r\n"
        << QByteArray() << u"給料日"_qs << TextEncoding(Kind::Cp932).decode("\xC2\x80");
}

void ErrandStoreTest::removalKeepsHowTheFileReads()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, text);
    QFETCH(QString, keptErrand);

    TestErrandFile file;
    file.seed(before);
    markWrittenLongAgo(file.path());
    ErrandStore store(file.path());
    const QStringList keys{u"Youzi"_qs};
    // Two kinds of no are kept apart: a section that has changed makes the call return false,
    // while a file that cannot be kept faithfully makes it throw.
    try {
        QVERIFY(store.removeSectionIfStill(u"Repeat-1"_qs, keys, {text}));
        // Reached only when nothing was thrown, so a row that expects a refusal has to fail here.
        QVERIFY2(!after.isEmpty(), "the removal was not refused");
    } catch (const AppError &error) {
        QVERIFY2(after.isEmpty(), qPrintable(error.message()));
        // The message is the path, the general sentence and the reason, so the reason must be the
        // one about conversion and not just any refusal.
        QCOMPARE(error.message(), file.path() + u" に書き込めません.\n"_qs +
                                      SaveRefusal(SaveRefusal::Reason::NotFaithfullyConvertible).text());
    }
    QCOMPARE(file.bytes(), after.isEmpty() ? before : after);
    // The day beside the repeat must read the same whether the file was rewritten or left alone;
    // that is the point of changing the encoding.
    QCOMPARE(store.errandOf(u"20261224"_qs), keptErrand);
    QCOMPARE(store.sectionsNamed(u"Repeat-"_qs, keys).size(), after.isEmpty() ? 1 : 0);
}

void ErrandStoreTest::unknownFileReadsNothingAndRefusesSaves()
{
    // No path at all, which differs from a path where no file lies yet: there a save creates the
    // file, here it has nowhere to go.
    ErrandStore store(std::nullopt);
    QVERIFY(!store.knowsItsFile());
    QCOMPARE(store.errandOf(u"20261215"_qs), QString());
    // Still one answer for each day asked, so callers can pair days and errands by position.
    QCOMPARE(store.errandsOf({u"20261215"_qs, u"20261216"_qs}), (QStringList{QString(), QString()}));
    QVERIFY(store.allErrands().isEmpty());
    // Reading finds nothing quietly, but a save must throw, or the user's text would be lost
    // without a word.
    QVERIFY_THROWS_EXCEPTION(AppError, store.save(u"20261215"_qs, u"どこにも書かない"_qs));
    QVERIFY_THROWS_EXCEPTION(AppError, store.saveIfStill(u"20261215"_qs, QString(), u"どこにも書かない"_qs));
    QVERIFY_THROWS_EXCEPTION(AppError, store.saveMany({{u"20261215"_qs, u"どこにも書かない"_qs}}));
    QVERIFY(store.sectionsNamed(u"Repeat-"_qs, {u"Youzi"_qs}).isEmpty());
    QVERIFY_THROWS_EXCEPTION(
        AppError, store.saveSectionIfStill(u"Repeat-1"_qs, {u"Youzi"_qs}, Values(1), {u"どこにも書かない"_qs}));
    // With a known path and no file the same call answers true, since the section is gone already.
    // Without a path the store cannot know that, so it throws.
    QVERIFY_THROWS_EXCEPTION(AppError, store.removeSectionIfStill(u"Repeat-1"_qs, {u"Youzi"_qs}, Values(1)));
}

QTEST_GUILESS_MAIN(ErrandStoreTest)
#include "tst_errand_store.moc"
