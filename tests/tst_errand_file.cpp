// The errand file as the rest of the program uses it: where it is, how it reads, what a save does to
// its bytes, and the saves the system refuses. Golden files are in tests/data/errand_file/.

#include "errand_file/atomic_file_save.h"
#include "errand_file/errand_file.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/internal/cp932_codec.h"
#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/read_buffer.h"
#include "errand_file/internal/section_pieces.h"
#include "errand_file/internal/stored_value.h"
#include "errand_file/save_refusal.h"
#include "file_attributes.h"
#include "foundation/app_error.h"
#include "ini_listing.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>
#include <QScopeGuard>

#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The key that holds a day's errand. The sections in these tests are mostly named by date,
// 20260616 being 16 June 2026, so a lookup of one errand is a section name plus this key.
const QString youzi = QStringLiteral("Youzi");

// The golden files are compared byte for byte, line ends and byte order marks included, so an
// editor or a checkout that converts either makes savedBytes() and the tests like it fail.
QByteArray fixture(const QString &name)
{
    return testData(QStringLiteral("errand_file/") + name);
}

// The bytes of a small regular file; of anything else, what it is and its size (a FIFO would block a
// read, and a file above 1 GiB is no test's to read).
QByteArray fileState(const QString &path)
{
    // stat follows symbolic links, so links that lead to each other give "missing" both before and
    // after a refused save. For that obstacle it is the folder's list of entries that shows
    // whether anything moved.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return "missing";
    // The limit here is 1 MiB, far below the 1 GiB of the reader. The sparse file of refusedSave()
    // is described as its mode and size 1073741825 instead of being loaded.
    if (S_ISREG(status.st_mode) && status.st_size < (1 << 20))
        return fileBytes(path);
    // The mode is written in octal with its file type bits, so a FIFO or a folder that a save had
    // replaced by a regular file would give another text even if the permissions were the same.
    return "mode " + QByteArray::number(status.st_mode, 8) + ", size " + QByteArray::number(qint64(status.st_size));
}

// A file as it lies on the disk before a save (markWrittenLongAgo()).
void writeBytes(const QString &path, const QByteArray &bytes)
{
    {
        // The inner block closes the file before its times are set. QFile buffers what it writes,
        // and a flush at a later close would stamp the file with the present again.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    // The age matters to the tests that expect a version to be remembered: a file modified a
    // moment before it is read does not count as settled, as versionSpeaksForItsBytes() shows,
    // while one whose modification time lies far back does.
    markWrittenLongAgo(path);
}

// The version of the file at `path` now.
FileVersion versionOf(const QString &path)
{
    // qFatal rather than QVERIFY in these helpers: QVERIFY leaves by a plain return, which a
    // function that returns a value cannot use, and a test could not go on without the result
    // anyway.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot look at %s", qPrintable(path));
    return FileVersion::of(status);
}

// A folder of its own holding the errand file, optionally a copy of a fixture.
struct ErrandFolder {
    // The three members are initialised in the order of their declaration, each from the one
    // before it, so they must not be reordered. The temporary folder is removed with everything in
    // it when the object goes.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("hibinowa.INI"));
    // The path as the bytes the system takes. ErrandFile is given this form, while the Qt classes
    // in the tests take the QString.
    QByteArray native = QFile::encodeName(path);

    // Without a fixture name no file is created at all, which is another case than an empty file:
    // a save then has to create the file.
    explicit ErrandFolder(const QString &fixtureName = QString())
    {
        if (!fixtureName.isEmpty())
            writeBytes(path, fixture(fixtureName));
    }
    // Hidden and System are needed to see what a save might leave behind or remove: temporary
    // files begin with a dot, and FIFOs, sockets and links that lead nowhere are listed as system
    // files.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace

// Each test that touches the disk works in a folder of its own, so the tests share no state and
// can run alone or in any order. A slot ending in _data fills the table whose rows the slot of the
// same name runs through with QFETCH. Most tests go through ErrandFile as the program does; those
// that must step in during a read or a save call readSectionPieces(), saveAtomically() or
// FileSnapshot directly, because these take a callback or give access to what was read.
class ErrandFileTest : public QObject {
    Q_OBJECT

private slots:
    void readingRules_data();
    void readingRules();
    void lineEnds_data();
    void lineEnds();
    void encodingsRead_data();
    void encodingsRead();
    void savedBytes_data();
    void savedBytes();
    void emojiTurnsCp932IntoUtf16KeepingOtherErrands();
    void cp932WithBytesThatAreNoCharacterIsNeverRewritten_data();
    void cp932WithBytesThatAreNoCharacterIsNeverRewritten();
    void roundTrip_data();
    void roundTrip();
    void firstSaveCreatesTheFile();
    void folderWhoseNameIsNotUtf8();
    void savingTwiceKeepsOneSectionWithOneKey();
    void eachReadSeesTheFileAsItIsNow();
    void lookupsKeepTheBufferAtOnePiece();
    void lookupsPassOverLongLines_data();
    void lookupsPassOverLongLines();
    void longValueComesWithTheLinesBeforeIt_data();
    void longValueComesWithTheLinesBeforeIt();
    void longHeadersAskedForAreReadWhole_data();
    void longHeadersAskedForAreReadWhole();
    void piecesReadAsTheWholeFile_data();
    void piecesReadAsTheWholeFile();
    void changeDuringAReadOfPieces_data();
    void changeDuringAReadOfPieces();
    void readAfterWriteSeesTheSave();
    void refusedSave_data();
    void refusedSave();
    void saveRefusedThatWouldPassTheSizeLimit();
    void saveRefusedOnReadOnlyFileSystem();
    void saveRefusedWhileAnotherProcessHoldsTheLock();
    void linkStaysALink();
    void attributesAreKept_data();
    void attributesAreKept();
    void unreadableFileReadsAsMissing_data();
    void unreadableFileReadsAsMissing();
    void fileCreatedByTheProgramStaysUtf8();
    void namesDifferingOnlyInOtherCharacters();
    void filesBesideTheErrandFile_data();
    void filesBesideTheErrandFile();
    void snapshotStillHolds_data();
    void snapshotStillHolds();
    void versionSpeaksForItsBytes_data();
    void versionSpeaksForItsBytes();
    void lookupTakesTheEncodingKnownForTheVersion();
    void saveLeavesTheEncodingOfTheSavedFileKnown_data();
    void saveLeavesTheEncodingOfTheSavedFileKnown();
    void saveStartsOverWhenTheFileChangesMeanwhile();
    void saveRefusedWhenTheFileKeepsChanging();
};

// The rows all look into one fixture, reading_rules.ini. The value column is an optional because a
// key that is there with an empty value and a key that is not there must be told apart.
void ErrandFileTest::readingRules_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // Qt Test checks the type of each cell against its column and stops on a mismatch. It turns a
    // plain literal into a QString, but not into an optional, hence the type written out in the
    // rows.
    QTest::addColumn<std::optional<QString>>("value");
    const std::optional<QString> missing;
    QTest::newRow("lines before the first section belong to none") << ""
                                                                   << "Youzi" << missing;
    QTest::newRow("plain") << "20260616"
                           << "Youzi" << std::optional<QString>("plain");
    QTest::newRow("blanks around names and value") << "spaced"
                                                   << "Youzi" << std::optional<QString>("padded value");
    QTest::newRow("double quotes") << "quotes"
                                   << "double" << std::optional<QString>("in double quotes");
    QTest::newRow("single quotes") << "quotes"
                                   << "single" << std::optional<QString>("in single quotes");
    QTest::newRow("quotes that differ stay") << "quotes"
                                             << "mismatched" << std::optional<QString>("\"one side'");
    QTest::newRow("one pair only") << "quotes"
                                   << "inner" << std::optional<QString>("a\"b");
    // Taking off a pair of quotes needs two characters. A value that is one quote mark is both its
    // own first and last character, and has to stay.
    QTest::newRow("lone quote") << "quotes"
                                << "lone" << std::optional<QString>("\"");
    // The key is present, so the answer is the empty string and not the fallback.
    QTest::newRow("empty value") << "quotes"
                                 << "blank" << std::optional<QString>("");
    // One pair is taken off and no more. This is what lets a save protect a value that itself
    // begins and ends with quotes: it can be stored inside another pair.
    QTest::newRow("doubled quotes lose one pair") << "quotes"
                                                  << "twice" << std::optional<QString>("\"quoted\"");
    QTest::newRow("blanks inside quotes stay") << "quotes"
                                               << "spacedquotes" << std::optional<QString>(" keeps inner blanks ");
    // This row and the next ask with the case changed in the section and then in both names, so
    // that neither the stored nor the asked form is the one that has to be in a given case.
    QTest::newRow("section case") << "casesection"
                                  << "Youzi" << std::optional<QString>("upper key");
    QTest::newRow("key case") << "CASESECTION"
                              << "youzi" << std::optional<QString>("upper key");
    QTest::newRow("';' comments, no inline comment")
        << "comments"
        << "Youzi" << std::optional<QString>("after comments ; not a comment");
    QTest::newRow("'#' is not special") << "comments"
                                        << "#hash" << std::optional<QString>("is a key");
    QTest::newRow("line without '=' is no key") << "comments"
                                                << "noequals line" << missing;
    QTest::newRow("first key wins") << "first"
                                    << "Youzi" << std::optional<QString>("first section");
    // When a name comes twice, the second section is not searched even for a key that the first
    // one lacks.
    QTest::newRow("first section wins, no merging") << "first"
                                                    << "Other" << missing;
    QTest::newRow("name ends at the first ']'") << "bracket"
                                                << "Youzi" << std::optional<QString>("name ends at first bracket");
    QTest::newRow("no ']' at all") << "unterminated"
                                   << "Youzi" << std::optional<QString>("no closing bracket");
    QTest::newRow("missing section") << "20991231"
                                     << "Youzi" << missing;
    QTest::newRow("missing key") << "20260616"
                                 << "Other" << missing;
}

// Asks for each value twice, alone and within a list of days, since both ways of asking have to
// follow the same rules.
void ErrandFileTest::readingRules()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, value);
    const ErrandFolder folder(QStringLiteral("reading_rules.ini"));
    ErrandFile file(folder.native);
    // A fallback that is not empty, so that a missing key gives "(default)" while a key with an
    // empty value gives "". With the default fallback of the other tests the two would look alike.
    const QString fallback = QStringLiteral("(default)");
    QCOMPARE(file.read(section, key, fallback), value.value_or(fallback));
    // The same among other days, all read in one walk.
    const QStringList days{QStringLiteral("20991231"), section, QStringLiteral("20260101")};
    // Answers come in the order of the names asked for, so the section under test is at index 1.
    // In the row "missing section" it is 20991231 as well, so that the list names one section
    // twice and both places must be answered.
    QCOMPARE(file.read(days, key, fallback).at(1), value.value_or(fallback));
}

void ErrandFileTest::lineEnds_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("CR LF") << "line_ends_crlf.ini";
    QTest::newRow("LF") << "line_ends_lf.ini";
    QTest::newRow("CR") << "line_ends_cr.ini";
    QTest::newRow("mixed") << "line_ends_mixed.ini";
}

// The second day is the one that tells: if a kind of line end were not recognised, its header
// would be part of the line before it and the section would not be found.
void ErrandFileTest::lineEnds()
{
    QFETCH(QString, fixtureName);
    const ErrandFolder folder(fixtureName);
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260101"), youzi), QStringLiteral("one"));
    QCOMPARE(file.read(QStringLiteral("20260102"), youzi), QStringLiteral("two"));
}

void ErrandFileTest::encodingsRead_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("expected");
    // Two of these characters separate CP932 from its relatives. The bytes 81 60 are U+FF5E in
    // Windows' table but U+301C in other Shift_JIS tables, and ① is one of the vendor characters
    // that plain Shift_JIS lacks.
    const QString errand = QStringLiteral("歯医者 ～ ①");
    QTest::newRow("UTF-8") << "utf8.ini" << errand;
    QTest::newRow("UTF-8 with BOM") << "utf8_bom.ini" << errand;
    QTest::newRow("CP932") << "cp932.ini" << errand;
    QTest::newRow("UTF-16LE") << "utf16le.ini" << errand;
    QTest::newRow("UTF-16BE") << "utf16be.ini" << errand;
    // The last three code points are what Windows' table gives for the single bytes 80, A0 and FD.
    // They are read that way, yet a save does not take them for characters; see
    // cp932WithBytesThatAreNoCharacterIsNeverRewritten().
    QTest::newRow("CP932 extensions and single bytes")
        << "cp932_extensions.ini" << QStringLiteral("～①∥－￢髙ﾊﾝｶｸ\u0080\uF8F0\uF8F1");
    // Valid UTF-8 by chance, as short CP932 text often is; Windows reads these as CP932.
    QTest::newRow("CP932 half-width katakana that are valid UTF-8 (not ý)")
        << "cp932_looks_utf8.ini" << QStringLiteral("ﾃｽ");
    // The bytes E0 A0 83 41 can be cut in two ways. UTF-8 takes E0 A0 83 as U+0803 and 41 as A;
    // CP932 takes E0 A0 as 燿 and 83 41 as ア. Being valid UTF-8 is therefore not enough to decide
    // for UTF-8.
    QTest::newRow("CP932 kanji and katakana that are valid UTF-8 (not U+0803 A)")
        << "cp932_looks_utf8_kanji.ini" << QStringLiteral("燿ア");
}

void ErrandFileTest::encodingsRead()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, expected);
    const ErrandFolder folder(fixtureName);
    ErrandFile file(folder.native);
    // The two fixtures that look like UTF-8 hold their errand on a day in 2024, the others on the
    // same day in 2026.
    const QString day =
        fixtureName.startsWith(u"cp932_looks_utf8") ? QStringLiteral("20240616") : QStringLiteral("20260616");
    QCOMPARE(file.read(day, youzi), expected);
}

// Each row names a fixture to start from, the one errand that is saved, and the golden file that
// the whole result must equal. Comparing complete files is what shows that comments, odd lines,
// line ends and marks elsewhere in the file are left alone.
void ErrandFileTest::savedBytes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    // Ten rows, two for each encoding: an errand replaced in place and a day appended. For "cp932"
    // they read cp932.ini and expect cp932.replaced.ini and cp932.appended.ini.
    for (const char *encoding : {"utf8", "utf8_bom", "cp932", "utf16le", "utf16be"}) {
        const QString name = QString::fromLatin1(encoding);
        QTest::addRow("%s: value replaced", encoding)
            << name + ".ini"
            << "20260617" << QStringLiteral("八百屋 ～ ②") << name + ".replaced.ini";
        QTest::addRow("%s: section appended", encoding)
            << name + ".ini"
            << "20260618" << QStringLiteral("郵便局") << name + ".appended.ini";
    }
    QTest::newRow("CP932 that looks like UTF-8 stays CP932 (half-width katakana)")
        << "cp932_looks_utf8.ini"
        << "20240617" << QStringLiteral("歯医者") << "cp932_looks_utf8.appended.ini";
    QTest::newRow("CP932 that looks like UTF-8 stays CP932 (kanji)")
        << "cp932_looks_utf8_kanji.ini"
        << "20240617" << QStringLiteral("歯医者") << "cp932_looks_utf8_kanji.appended.ini";
    // "é" is C3 A9 in UTF-8, which is "ﾃｩ" in CP932: without its mark the file would read as CP932.
    QTest::newRow("UTF-8 that would read as CP932 gets its byte order mark")
        << "ascii.ini"
        << "20260617" << QStringLiteral("café") << "ascii.latin1.ini";
    // One character the code page lacks changes the encoding of the whole file, as a file has a
    // single encoding. The golden file is therefore UTF-16LE from its first byte, the older
    // errands included.
    QTest::newRow("CP932 that cannot take an emoji becomes UTF-16LE")
        << "cp932.ini"
        << "20260618" << QStringLiteral("誕生日🎂") << "cp932.emoji.ini";
    QTest::newRow("first key of the first section replaced, all else kept")
        << "edit_source.ini"
        << "20260616" << QStringLiteral("耳鼻科") << "edit_replaced.ini";
    QTest::newRow("key added after the section's last key line")
        << "edit_source.ini"
        << "20260617" << QStringLiteral("散髪") << "edit_key_added.ini";
    QTest::newRow("section appended after the last line")
        << "edit_source.ini"
        << "20260618" << QStringLiteral("郵便局") << "edit_section_appended.ini";
    // Reading strips the blanks around a value and one pair of quotes, but not the blanks within
    // the quotes. Quoting is thus what makes a padded errand come back as it was typed.
    QTest::newRow("padded value quoted") << "edit_source.ini"
                                         << "20260616" << QStringLiteral(" 耳鼻科 ") << "edit_padded.ini";
    // The errand contains a line that looks like a header and one that looks like a key. With its
    // breaks stored as U+2028 it stays one line of the file, and the real section 20260101 cannot
    // be shadowed by it.
    QTest::newRow("line breaks stored as U+2028")
        << "edit_source.ini"
        << "20260616" << QStringLiteral("耳鼻科\n[20260101]\r\nYouzi=x") << "edit_multiline.ini";
    QTest::newRow("last line ended before a new section")
        << "open_end.ini"
        << "20260701" << QStringLiteral("y") << "open_end.appended.ini";
    // The header is the last thing in the file and has no line break, so one has to be written
    // before the key; otherwise the key would stand on the header's own line and be lost.
    QTest::newRow("key added to a header without line break")
        << "header_only.ini"
        << "20260616" << QStringLiteral("y") << "header_only.key_added.ini";
    QTest::newRow("LF file gets LF") << "line_ends_lf.ini"
                                     << "20260103" << QStringLiteral("three") << "line_ends_lf.appended.ini";
    QTest::newRow("CR file gets CR") << "line_ends_cr.ini"
                                     << "20260103" << QStringLiteral("three") << "line_ends_cr.appended.ini";
}

void ErrandFileTest::savedBytes()
{
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, value);
    QFETCH(QString, after);
    const ErrandFolder folder(before);
    ErrandFile(folder.native).write(section, youzi, value);
    // The whole file is compared first, then the folder: a temporary file left by the save would
    // show as a second entry even though the errand file itself is right.
    QCOMPARE(fileBytes(folder.path), fixture(after));
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

void ErrandFileTest::emojiTurnsCp932IntoUtf16KeepingOtherErrands()
{
    const ErrandFolder folder(QStringLiteral("cp932.ini"));
    ErrandFile(folder.native).write(QStringLiteral("20260618"), youzi, QStringLiteral("誕生日🎂"));
    // FF FE is the byte order mark of UTF-16LE. The check comes before the lookups, which would
    // succeed just as well if the file had stayed in its old encoding by some other means of
    // storing the emoji.
    QVERIFY(fileBytes(folder.path).startsWith("\xFF\xFE"));
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    QCOMPARE(file.read(QStringLiteral("20260618"), youzi), QStringLiteral("誕生日🎂"));
}

// A row is the bytes of another day's errand, a new value for a third day, and whether the save
// must be refused. Refusal needs both halves: a value that forces the file into UTF-16 and a byte
// that has no faithful place there.
void ErrandFileTest::cp932WithBytesThatAreNoCharacterIsNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("otherDay");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    const QString emoji = QStringLiteral("誕生日🎂");
    // Two lines are enough to force the change of encoding, without any emoji: a line break is
    // stored as U+2028, and CP932 has no such character.
    const QString twoLines = QStringLiteral("一行目\n二行目");
    QTest::newRow("an unmapped two-byte code") << QByteArray("\x8E\xC5\x85\x40") << emoji << true;
    // In the file the byte 82 is followed by the carriage return that ends the line, 0D, which
    // cannot be the second byte of a CP932 character.
    QTest::newRow("a lead byte without its trail") << QByteArray("\x8E\xC5\x82") << twoLines << true;
    QTest::newRow("A0, kept by the table only as a stand-in") << QByteArray("\x8E\xC5\xA0") << emoji << true;
    QTest::newRow("FD") << QByteArray("\xFD\x8E\xC5") << twoLines << true;
    QTest::newRow("80") << QByteArray("\x8E\xC5\x80") << emoji << true;
    // A character the user defined is a character: it becomes its private-use code in UTF-16.
    QTest::newRow("a user-defined character") << QByteArray("\x8E\xC5\xF0\x40") << emoji << false;
    // Nothing to rewrite: the value fits the code page, the odd bytes stay as they are.
    QTest::newRow("a one-line value CP932 holds")
        << QByteArray("\x8E\xC5\x85\x40") << QStringLiteral("買い物") << false;
}

// A save that must rewrite a CP932 file as UTF-16 never turns another day's bytes into stand-ins: a
// file holding bytes that are no CP932 character is refused such a save, and keeps every byte.
void ErrandFileTest::cp932WithBytesThatAreNoCharacterIsNeverRewritten()
{
    QFETCH(QByteArray, otherDay);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    const ErrandFolder folder;
    // 歯医者 in CP932, then the day's odd bytes.
    const QByteArray before = QByteArray("[20260616]\r\nYouzi=\x8E\x95\x88\xE3\x8E\xD2\r\n[20260617]\r\nYouzi=") +
                              otherDay + QByteArray("\r\n");
    // The file is written as bytes and not taken from a fixture, so that the odd bytes of each row
    // stand in the middle of it, between an ordinary errand before them and the end of the line
    // after them.
    writeBytes(folder.path, before);
    // Guards the premise of the rows. Were the file taken for UTF-8, the save would have nothing
    // to convert and the row would pass or fail for another reason.
    QCOMPARE(TextEncoding::of(before).kind(), TextEncoding::Kind::Cp932);
    // Both outcomes go through this block. A save that returns normally fails the rows marked as
    // refused; one that throws fails the others, with the text of the error as the message. After
    // an expected refusal the test ends in the handler, since there is no new errand to look for.
    try {
        ErrandFile(folder.native).write(QStringLiteral("20260618"), youzi, value);
        QVERIFY2(!refused, "the save was not refused");
    } catch (const AppError &error) {
        QVERIFY2(refused, qPrintable(error.message()));
        QCOMPARE(error.message(), folder.path + QStringLiteral(" に書き込めません.\n") +
                                      SaveRefusal(SaveRefusal::Reason::NotFaithfullyConvertible).text());
        QCOMPARE(fileBytes(folder.path), before);
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
        return;
    }
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者"));
    // Any line break comes back as CR LF, whatever was saved, so "一行目\n二行目" is expected as
    // "一行目\r\n二行目".
    QCOMPARE(file.read(QStringLiteral("20260618"), youzi),
             value.contains(u'\n') ? QString(value).replace(u"\n"_qs, u"\r\n"_qs) : value);
    // The neighbour's errand must read as the old encoding read it. Where the file became UTF-16,
    // the character was converted; where it stayed CP932, the bytes were not touched. The same
    // comparison covers both.
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), TextEncoding::of(before).decode(otherDay));
}

void ErrandFileTest::roundTrip_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("keptDay");
    QTest::addColumn<QString>("keptErrand");
    // 10 000 kana are 30 000 bytes in UTF-8 and 20 000 in CP932 or UTF-16, so the length of a line
    // changes a good deal with the file it is saved to.
    const QString longErrand = QString(10'000, QChar(u'あ'));
    // What is saved and what is read back differ in one respect: LF, CR and CR LF all return as CR
    // LF. "\r一行目\r" therefore gives "\r\n一行目\r\n". Quotes, blanks at the ends and a leading
    // semicolon must survive although the reading rules give them a meaning.
    const struct {
        const char *name;
        QString value;
        QString readBack;
    } values[] = {
        {"multi-line LF", QStringLiteral("一行目\n二行目\n"), QStringLiteral("一行目\r\n二行目\r\n")},
        {"multi-line CR LF", QStringLiteral("一行目\r\n二行目"), QStringLiteral("一行目\r\n二行目")},
        {"multi-line CR", QStringLiteral("\r一行目\r"), QStringLiteral("\r\n一行目\r\n")},
        {"double-quoted", QStringLiteral("\"引用\""), QStringLiteral("\"引用\"")},
        {"single-quoted", QStringLiteral("'引用'"), QStringLiteral("'引用'")},
        {"space-padded", QStringLiteral("  前後に空白  "), QStringLiteral("  前後に空白  ")},
        {"tab-padded", QStringLiteral("\tタブ\t"), QStringLiteral("\tタブ\t")},
        {"10 000 characters", longErrand, longErrand},
        {"section-looking line", QStringLiteral("メモ\n[20260101]\nYouzi=偽物"),
         QStringLiteral("メモ\r\n[20260101]\r\nYouzi=偽物")},
        {"comment-looking", QStringLiteral(";セミコロン"), QStringLiteral(";セミコロン")},
        {"equals signs", QStringLiteral("a=b=c"), QStringLiteral("a=b=c")},
        {"empty", QString(), QString()},
        {"emoji", QStringLiteral("🎂🎉"), QStringLiteral("🎂🎉")},
        {"starting with U+FEFF", QStringLiteral("\uFEFF印"), QStringLiteral("\uFEFF印")},
        {"Latin-1 letters, also CP932 half-width katakana", QStringLiteral("café ý"), QStringLiteral("café ý")},
        {"half-width katakana", QStringLiteral("ﾃｽﾄ"), QStringLiteral("ﾃｽﾄ")},
    };
    // Each file with the errand it holds on the 16th of a June, which the save must keep.
    const struct {
        // An empty name stands for a folder without an errand file, and an empty day for no errand
        // to check afterwards.
        const char *name;
        const char *day;
        QString errand;
    } starts[] = {
        {"", "", QString()},
        {"ascii.ini", "20260616", QStringLiteral("dentist")},
        {"utf8.ini", "20260616", QStringLiteral("歯医者 ～ ①")},
        {"utf8_bom.ini", "20260616", QStringLiteral("歯医者 ～ ①")},
        {"cp932.ini", "20260616", QStringLiteral("歯医者 ～ ①")},
        {"utf16le.ini", "20260616", QStringLiteral("歯医者 ～ ①")},
        {"utf16be.ini", "20260616", QStringLiteral("歯医者 ～ ①")},
        {"cp932_looks_utf8.ini", "20240616", QStringLiteral("ﾃｽ")},
    };
    // Every value is saved to every start, 16 by 8, hence 128 rows. The combinations matter
    // because the same value may fit one file as it is and force another to change its encoding or
    // gain a mark.
    for (const auto &start : starts) {
        for (const auto &v : values)
            QTest::addRow("%s in %s", v.name, *start.name ? start.name : "new file")
                << QString::fromLatin1(start.name) << v.value << v.readBack << QString::fromLatin1(start.day)
                << start.errand;
    }
}

void ErrandFileTest::roundTrip()
{
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    QFETCH(QString, keptDay);
    QFETCH(QString, keptErrand);
    const ErrandFolder folder(before);
    // Some of the starting files already have this day and others do not, so the rows cover both
    // replacing and appending.
    ErrandFile(folder.native).write(QStringLiteral("20260617"), youzi, value);
    // A second object reads the errand back, so the answer comes from the disk and not from
    // anything the writing object might have kept.
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), readBack);
    if (!keptDay.isEmpty())
        QCOMPARE(file.read(keptDay, youzi), keptErrand);
}

void ErrandFileTest::firstSaveCreatesTheFile()
{
    const ErrandFolder folder;
    // A lookup in a folder without the file gives the fallback, here the empty string, and must
    // not create the file as a side effect, which the next line checks.
    QCOMPARE(ErrandFile(folder.native).read(QStringLiteral("20260616"), youzi), QString());
    QCOMPARE(folder.entries(), QStringList());
    ErrandFile(folder.native).write(QStringLiteral("20260616"), youzi, QStringLiteral("歯医者"));
    // A new file is UTF-8 without a byte order mark and has CR LF line ends. There is no old
    // content to take the encoding or the line ends from.
    QCOMPARE(fileBytes(folder.path), QByteArray("[20260616]\r\nYouzi=歯医者\r\n"));
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

// The path goes to the system as the bytes it was given: 日本 in EUC-JP, which no decoding would keep.
void ErrandFileTest::folderWhoseNameIsNotUtf8()
{
    // Declared first and so destroyed last. The guard below has to empty and remove the inner
    // folder before QTemporaryDir removes this one, as the two go in the reverse order of their
    // declaration.
    const ErrandFolder root;
    const QByteArray folder = QFile::encodeName(root.dir.path()) + "/\xC6\xFC\xCB\xDC";
    // The system call is used because the name cannot pass through a QString and come back as the
    // same bytes; QDir would create a folder of another name.
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray path = folder + "/hibinowa.INI";
    // QTemporaryDir cannot name what is in such a folder.
    const auto removal = qScopeGuard([&] {
        ::unlink(path.constData());
        ::rmdir(folder.constData());
    });
    ErrandFile(path).write(QStringLiteral("20260616"), youzi, QStringLiteral("歯医者"));
    QCOMPARE(ErrandFile(path).read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者"));
    // The size is compared because the helpers that read a file take a QString path. It is 29
    // bytes: 12 for the header line, 6 for "Youzi=", 9 for the three kanji and 2 for the line end.
    struct stat status;
    QCOMPARE(::stat(path.constData(), &status), 0);
    QCOMPARE(qint64(status.st_size), qint64(QByteArray("[20260616]\r\nYouzi=歯医者\r\n").size()));
}

void ErrandFileTest::savingTwiceKeepsOneSectionWithOneKey()
{
    const ErrandFolder folder;
    ErrandFile(folder.native).write(QStringLiteral("20260616"), youzi, QStringLiteral("一回目"));
    ErrandFile(folder.native).write(QStringLiteral("20260616"), youzi, QStringLiteral("二回目"));
    // The second save finds the key and replaces its value. Appending a section or a key instead
    // would leave the first errand in front, where the rule that the first one wins would keep
    // showing it.
    QCOMPARE(fileBytes(folder.path), QByteArray("[20260616]\r\nYouzi=二回目\r\n"));
}

// One object makes both reads. It may keep memory from one to the next but no content, because the
// file can be edited by another program while this one runs.
void ErrandFileTest::eachReadSeesTheFileAsItIsNow()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    writeBytes(folder.path, "[20260617]\r\nYouzi=changed meanwhile\r\n");
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("changed meanwhile"));
}

// Lookups read a file of any size through one piece of the buffer, the same memory each time; a save
// takes room for the whole file, and the lookups after it read through the front of that room.
void ErrandFileTest::lookupsKeepTheBufferAtOnePiece()
{
    const ErrandFolder folder;
    QByteArray bytes;
    // The 28 sections take 943 bytes: 33 for each of the nine days with one digit and 34 for the
    // others. That is nearly fifteen pieces of 64 bytes, so a lookup of the last day has to move
    // through the whole file.
    for (int day = 1; day <= 28; ++day)
        bytes += QStringLiteral("[202602%1]\r\nYouzi=%2日の用事\r\n").arg(day, 2, 10, QChar(u'0')).arg(day).toUtf8();
    writeBytes(folder.path, bytes);
    ReadBuffer buffer(64);
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260228"), youzi), QStringLiteral("28日の用事"));
    QCOMPARE(buffer.bytes().size(), 64);
    // The address is kept as a number, for comparison alone. constData() is needed here as a call
    // that could detach the array would itself move the memory.
    const auto memory = quintptr(buffer.bytes().constData());
    QCOMPARE(ErrandFile(folder.native, buffer).readAll(youzi).size(), 28);
    QCOMPARE(quintptr(buffer.bytes().constData()), memory);

    ErrandFile(folder.native, buffer).write(QStringLiteral("20260201"), youzi, QStringLiteral("書いた"));
    // The save needed the whole file at once and made the buffer grow to at least 943 bytes. The
    // lookup below must go on in that memory rather than allocate a piece of its own.
    QVERIFY(buffer.bytes().size() >= bytes.size());
    const auto saveMemory = quintptr(buffer.bytes().constData());
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260201"), youzi), QStringLiteral("書いた"));
    QCOMPARE(quintptr(buffer.bytes().constData()), saveMemory);
}

// A line far longer than a piece, however long, is passed over a piece at a time unless a lookup
// reads it: the buffer keeps one piece, and the lookup reads the section asked for after it right. Only
// the value asked for is read whole. The long line is `begins` and then `length` times `filler`.
void ErrandFileTest::lookupsPassOverLongLines_data()
{
    // The file of a row is made of before, begins, length times filler, and after. Keeping the
    // long part as a byte and a count keeps the table small, as the longest of these lines is 64
    // MiB.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("begins");
    QTest::addColumn<char>("filler");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("errands");
    QTest::addColumn<bool>("readWhole");
    constexpr qsizetype mebibyte = 1 << 20;
    const QByteArray newYear = "[20260101]\r\nYouzi=元日\r\n";
    const QStringList asked{QStringLiteral("20260101")};
    const QStringList found{QStringLiteral("元日")};
    QTest::newRow("64 MiB of x before the first section")
        << QByteArray() << QByteArray() << 'x' << 64 * mebibyte << "\r\n" + newYear << asked << found << false;
    QTest::newRow("64 MiB of x in a section before")
        << QByteArray("[20251231]\r\nYouzi=大晦日\r\n") << QByteArray() << 'x' << 64 * mebibyte << "\r\n" + newYear
        << asked << found << false;
    QTest::newRow("NULs after a byte order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray() << '\0' << 8 * mebibyte
                                                  << "\n" + newYear << asked << found << false;
    QTest::newRow("the key's value in a section not asked for")
        << QByteArray("[20251231]\r\n") << QByteArray("Youzi=") << 'x' << 8 * mebibyte << "\r\n" + newYear << asked
        << found << false;
    QTest::newRow("the header of a section not asked for") << QByteArray() << QByteArray("[") << 'x' << 8 * mebibyte
                                                           << "]\r\nYouzi=x\r\n" + newYear << asked << found << false;
    QTest::newRow("a header not closed, of a section not asked for")
        << QByteArray() << QByteArray("  [2026") << '0' << 8 * mebibyte << "\r\nYouzi=x\r\n" + newYear << asked << found
        << false;
    QTest::newRow("a comment before the key")
        << QByteArray("[20260101]\r\n") << QByteArray(" ; ") << 'x' << 8 * mebibyte << QByteArray("\r\nYouzi=元日\r\n")
        << asked << found << false;
    QTest::newRow("another key's value before the key")
        << QByteArray("[20260101]\r\n") << QByteArray("Memo=") << 'x' << 8 * mebibyte
        << QByteArray("\r\nYouzi=元日\r\n") << asked << found << false;
    // No line break ends the blanks: they are the start of the key's own line. The key must be
    // found behind 8 MiB of them, and the blanks must not be collected in the buffer on the way.
    QTest::newRow("a line of blanks before the key")
        << QByteArray("[20260101]\r\n") << QByteArray() << ' ' << 8 * mebibyte << QByteArray("Youzi=元日\r\n") << asked
        << found << false;
    // The lookup already has its first answer when it meets the long line, but must go on past it,
    // since a second day was asked for.
    QTest::newRow("after the key, before another section asked for")
        << newYear << QByteArray("Memo=") << 'x' << 8 * mebibyte << QByteArray("\r\n[20260102]\r\nYouzi=二日\r\n")
        << asked + QStringList{QStringLiteral("20260102")} << found + QStringList{QStringLiteral("二日")} << false;
    // The bytes 82 A0 in the first section are not valid UTF-8 and settle the encoding. The errand
    // after the long line, 8C B3 93 FA, is 元日 in CP932 and has to be decoded as such.
    QTest::newRow("CP932, in a section before")
        << QByteArray("[20251231]\r\nYouzi=\x82\xA0\r\n") << QByteArray() << 'x' << 8 * mebibyte
        << QByteArray("\r\n[20260101]\r\nYouzi=\x8C\xB3\x93\xFA\r\n") << asked << found << false;
    // The expected errand is left empty here and built by the test from filler and length, so that
    // the table need not hold a string of 8 Mi characters.
    QTest::newRow("the value asked for") << QByteArray("[20260101]\r\n") << QByteArray("Youzi=") << 'x' << 8 * mebibyte
                                         << QByteArray("\r\n") << asked << QStringList() << true;
}

void ErrandFileTest::lookupsPassOverLongLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, begins);
    QFETCH(char, filler);
    QFETCH(qsizetype, length);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, errands);
    QFETCH(bool, readWhole);
    const ErrandFolder folder;
    {
        QFile file(folder.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(before + begins) >= 0);
        // The long line is written in parts of 1 MiB, so that the test itself never holds the 64
        // MiB. The last part is cut to what is left should a length not be a multiple of that.
        const QByteArray part(1 << 20, filler);
        for (qsizetype written = 0; written < length; written += part.size())
            QCOMPARE(file.write(part.first(std::min(part.size(), length - written))),
                     std::min(part.size(), length - written));
        QCOMPARE(file.write(after), after.size());
    }
    if (readWhole)
        errands = {QString(length, QChar::fromLatin1(filler))};

    ReadBuffer buffer;
    const QStringList read = ErrandFile(folder.native, buffer).read(sections, youzi);
    QCOMPARE(read.size(), errands.size());
    // QVERIFY2 with the first 200 characters, because QCOMPARE would try to describe a value of
    // megabytes when it fails. The sizes are compared before, which catches a missing answer with
    // a clearer message.
    QVERIFY2(read == errands, qPrintable(read.join(u'|').left(200)));
    if (readWhole) {
        // The buffer must be larger than the value by itself, for the key stands on the same line.
        QVERIFY(buffer.bytes().size() > length);
    } else {
        QCOMPARE(buffer.bytes().size(), ReadBuffer::defaultPieceSize);
        // The size could have been cut back after the buffer had grown. The capacity shows the
        // memory really held, and less than two pieces means that no long line was ever taken in
        // whole.
        QVERIFY(buffer.bytes().capacity() < 2 * ReadBuffer::defaultPieceSize);
    }
}

// A section longer than a piece reaches the visitor as its header and its line of the key, which is
// read whole, and the lines before that line that fit in a piece with it: the short keys a repeat keeps
// before its text. Pieces of 64 bytes; the value is 1000 bytes long.
void ErrandFileTest::longValueComesWithTheLinesBeforeIt_data()
{
    QTest::addColumn<QByteArray>("section"); // "<value>" stands for the long value
    QTest::addColumn<QStringList>("values"); // of RRULE and Youzi, "(none)" where it was not read

    const QStringList both{QStringLiteral("FREQ=DAILY"), QStringLiteral("<value>")};
    // Header, RRULE and X take 5, 18 and 5 bytes, 28 together. They fit in a piece of 64 along
    // with the start of the key's line, so the visitor gets RRULE as well as the value.
    QTest::newRow("short lines before the value")
        << QByteArray("[a]\r\nRRULE=FREQ=DAILY\r\nX=1\r\nYouzi=<value>\r\n") << both;
    QTest::newRow("blanks before the key") << QByteArray("[a]\r\nRRULE=FREQ=DAILY\r\n  Youzi = <value>\r\n") << both;
    // The comment line is longer than a piece, so the lines before it cannot be kept along with
    // the value. RRULE is then not among what the visitor is given, which the test records as
    // "(none)".
    QTest::newRow("lines before it that do not fit in a piece")
        << QByteArray("[a]\r\nRRULE=FREQ=DAILY\r\n; ") + QByteArray(100, ';') + "\r\nYouzi=<value>\r\n"
        << QStringList{QStringLiteral("(none)"), QStringLiteral("<value>")};
    // "Youzi2=" has the key as its beginning but is another key. It must be passed over like any
    // long line, and the real key after it must still be found.
    QTest::newRow("a long line that only begins like the key")
        << QByteArray("[a]\r\nRRULE=FREQ=DAILY\r\nYouzi2=<value>\r\nYouzi=short\r\n")
        << QStringList{QStringLiteral("(none)"), QStringLiteral("short")};
}

void ErrandFileTest::longValueComesWithTheLinesBeforeIt()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, values);
    const QByteArray value(1000, 'v');
    const ErrandFolder folder;
    // A short section stands on each side of the long one, so that its pieces start and end within
    // the file and a neighbour's errand would show if it got mixed in.
    writeBytes(folder.path, "[0]\r\nYouzi=1\r\n" + section.replace("<value>", value) + "[1]\r\nYouzi=2\r\n");
    ReadBuffer buffer(64);
    // The function is asked about a name that may be just the beginning of a header too long for a
    // piece, in which case whole is false. It says yes then, as a name not yet complete cannot be
    // ruled out, and decides by the name once it is whole.
    const SectionInterest onlyA{IniDocument::foldedName(youzi),
                                [](const QString &name, bool whole) { return whole ? name == u"a" : true; }};
    // Both lists live outside the visitor, which can be called for several pieces. The names
    // already seen have to carry over from one piece to the next for the first section of a name
    // to win.
    QList<IniDocument::SectionValues> sections;
    QSet<QString> seen;
    const FileSnapshot::Outcome outcome =
        readSectionPieces(folder.native, buffer, onlyA, [&](const IniDocument &piece) {
            piece.appendSectionsNamed(u"a", {QStringLiteral("RRULE"), youzi}, sections, seen);
            return true;
        });
    QCOMPARE(outcome, FileSnapshot::Outcome::Read);
    QCOMPARE(sections.size(), 1);
    QStringList read;
    // The value of 1000 bytes is turned back into its placeholder, so the expected lists and the
    // message of a failure stay readable.
    for (const std::optional<QString> &found : sections.front().values)
        read << found.value_or(QStringLiteral("(none)")).replace(QString::fromLatin1(value), QStringLiteral("<value>"));
    QCOMPARE(read, values);
}

// A header longer than a piece whose name may be the one asked for is read whole, judged from what its
// first piece holds of the name: that may end within a character (two bytes of a three-byte one read
// as two U+FFFD), or be blanks, which a name asked for as the empty one (or a null one) begins with.
void ErrandFileTest::longHeadersAskedForAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("errand");
    // "[ab" and 43 689 kana fill 131 069 bytes of the first 131 072.
    const QString kana = QStringLiteral("ab") + QString(50'000, QChar(u'あ'));
    QTest::newRow("a name of kana, its first piece ending within a character")
        << "[" + kana.toUtf8() + "]\r\nYouzi=長い名前\r\n[b]\r\nYouzi=2\r\n"
        << kana << QStringLiteral("長い名前");
    // The first piece holds nothing of the name but blanks, which are stripped. What is left is
    // empty, and the null string asked for is equal to it, as QString compares null and empty as
    // the same.
    QTest::newRow("a name of blanks, asked for as a null one")
        << "[" + QByteArray(200'000, ' ') + "]\r\nYouzi=空\r\n[b]\r\nYouzi=2\r\n"
        << QString() << QStringLiteral("空");
}

void ErrandFileTest::longHeadersAskedForAreReadWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, errand);
    const ErrandFolder folder;
    writeBytes(folder.path, bytes);
    ReadBuffer buffer;
    QCOMPARE(ErrandFile(folder.native, buffer).read(section, youzi), errand);
}

// However small the pieces, a file reads as the whole of it does at once.
void ErrandFileTest::piecesReadAsTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 200 characters of three bytes, so the value alone takes 600 bytes and is longer than all the
    // piece sizes of the test except 4096.
    const QByteArray longValue = QByteArray("Youzi=") + QString(200, QChar(u'長')).toUtf8() + "\r\n";
    const char16_t utf16[] = u"[a]\r\nYouzi=歯医者\r\n[b]\r\nYouzi=買い物\r\n";
    QTest::newRow("CR LF") << QByteArray(
        "lead=none\r\n[a]\r\nYouzi=1\r\n[b]\r\nYouzi=2\r\n[c]\r\nother=3\r\nYouzi=3\r\n");
    QTest::newRow("LF, CR, no last line break") << QByteArray("[a]\nYouzi=1\n[b]\rYouzi=2\r[c]\nYouzi=3");
    // [A] and [B] are the names of [a] and [b] again, as case does not count. Their errands must
    // not come up, even when the first section went by many pieces earlier and, for [a], had no
    // such key.
    QTest::newRow("the first section of a name wins, in later pieces too") << QByteArray(
        "[a]\r\nother=1\r\n[b]\r\nYouzi=2\r\n[A]\r\nYouzi=late\r\n[B]\r\nYouzi=late\r\n[c]\r\nYouzi=3\r\n");
    QTest::newRow("sections longer than a piece")
        << QByteArray("[a]\r\n") + longValue + "[b]\r\n" + longValue + "[c]\r\nYouzi=3\r\n";
    // Blanks may stand before a header, so [b] is one. A bracket after other text starts none,
    // neither within a value nor after the x.
    QTest::newRow("blanks before a header, brackets that start none")
        << QByteArray("[a]\r\nYouzi=[not a header]\r\n  \t[b]\r\n x[c]=no\r\nYouzi=2\r\n[c]\r\nYouzi=3\r\n");
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF[a]\r\nYouzi=歯医者\r\n[b]\r\nYouzi=買い物\r\n");
    // One byte that is no UTF-8, in the last piece, makes the whole file CP932.
    QTest::newRow("CP932 decided by the last bytes")
        << QByteArray("[a]\r\nYouzi=\xC3\xBD\r\n[b]\r\nYouzi=plain\r\n[c]\r\nYouzi=\x82\xA0\r\n");
    // The code of '[' is 5B, which CP932 also uses as the second byte of a character. A search for
    // headers that goes by single bytes would cut the text 83 5B in two and start a section in the
    // middle of a value.
    QTest::newRow("CP932 with '[' as a second byte")
        << QByteArray("[a]\r\nYouzi=\x83\x5B\x83\x5B\r\n[\x83\x5B]\r\nYouzi=\x8E\x9E\r\n[b]\r\nYouzi=2\r\n");
    // Lines longer than the pieces, most of them passed over in parts.
    const QByteArray x(300, 'x');
    const QByteArray blanks(300, ' ');
    QTest::newRow("long lines of every kind")
        << x + "\r\n[a]\r\n; " + x + "\r\nMemo=" + x + "\r\n" + blanks + "Youzi=1\r\n" + x + "\r\n[b]\r\nYouzi=" + x +
               "\r\n[" + x + "]\r\nYouzi=3\r\n[" + x + "\r\nYouzi=4\r\n[c]\r\n" + x + "\r\nYouzi=5\r\n" + x;
    // Blanks are stripped from the ends of a name but not from its middle: "You", 300 blanks and
    // "zi" is another key, while "Youzi" with blanks on both sides is the one asked for. The last
    // header has no name and no bracket to close it.
    QTest::newRow("names padded with long runs of blanks")
        << "[" + blanks + "a" + blanks + "]" + blanks + "\r\n" + blanks + "Youzi" + blanks + "=1\r\n[b" + blanks +
               "\r\nYou" + blanks + "zi=2\r\nYouzi=3\r\n[" + blanks + "\r\nYouzi=4\r\n";
    QTest::newRow("the same section again, long")
        << "[a]\r\n" + x + "\r\nYouzi=1\r\n[A]\r\nYouzi=" + x + "\r\n[b]\r\n" + x + "\r\n[B]\r\nYouzi=2\r\n";
    QTest::newRow("UTF-8 without ASCII, longer than a piece")
        << QByteArray("[a]\r\nYouzi=") + QString(200, QChar(u'あ')).toUtf8() +
               "\r\n[b]\r\nYouzi=" + QString::fromUtf8("😀").repeated(100).toUtf8() + "\r\n[" +
               QString(100, QChar(u'日')).toUtf8() + "]\r\nYouzi=3\r\n";
    QTest::newRow("CP932 longer than a piece, with '[' as second bytes")
        << QByteArray("[a]\r\nYouzi=") + QByteArray("\x82\xA0").repeated(200) +
               "\r\n[b]\r\nMemo=" + QByteArray("\x83\x5B").repeated(200) + "\r\nYouzi=\x8E\x9E\r\n[\x83\x5B" +
               QByteArray("\x83\x5B").repeated(200) + "]\r\nYouzi=3\r\n";
    // "ý" in UTF-8 is "ﾃｽ" in CP932, which reads better.
    QTest::newRow("UTF-8 that reads better as CP932, in a long line")
        << QByteArray("[a]\r\nYouzi=") + QByteArray("\xC3\xBD").repeated(200) + "\r\n[b]\r\nYouzi=2\r\n";
    // UTF-8 has characters starting at offsets 0, 2, 4 and so on. In CP932 C2 is a single byte and
    // 81 a first byte, so characters start at 0, 1, 3, 5. After the start no place is a boundary
    // in both, and a long line cannot be cut where both readings agree.
    QTest::newRow("UTF-8 whose CP932 reading never meets it between characters")
        << QByteArray("[a]\r\nYouzi=") + QByteArray("\xC2\x81").repeated(200) + "\r\n[b]\r\nYouzi=2\r\n";
    // The file ends with E3 81, the first two bytes of a character of three. The missing byte can
    // be noticed only at the end of the file, after the long line has gone by in parts.
    QTest::newRow("a long line ending in a cut character")
        << QByteArray("[a]\r\nYouzi=1\r\n") + x + QString(u'あ').toUtf8().first(2);
    // The array's bytes lie in the machine's own order, which on a little-endian machine is the
    // order the mark FF FE announces. Two bytes are taken off the size for the terminating NUL.
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE") +
                                     QByteArray(reinterpret_cast<const char *>(utf16), qsizetype(sizeof utf16 - 2));
    QTest::newRow("empty") << QByteArray();
}

void ErrandFileTest::piecesReadAsTheWholeFile()
{
    QFETCH(QByteArray, bytes);
    const ErrandFolder folder;
    writeBytes(folder.path, bytes);
    const QString none = QStringLiteral("(none)");
    // The reference is the parser given all the bytes at once, so the expected answers are not
    // written out by hand. A change to the reading rules shows in readingRules(); this test speaks
    // for the cutting into pieces alone.
    const IniDocument whole(bytes);
    // All names in the file are asked for, repeated ones too, and one that is not there, for which
    // the fallback is expected.
    const QStringList sections = IniListing(bytes).sectionNames() << QStringLiteral("missing");
    QStringList expected;
    for (const std::optional<QString> &value : whole.values(sections, youzi))
        expected << (value ? StoredValue::toErrand(*value) : none);
    QList<std::pair<QString, QString>> expectedAll;
    // Sections without the key are left out of the expected list, since readAll() gives the days
    // that have an errand and not all the sections.
    for (const IniDocument::SectionValue &section : whole.sectionValues(youzi))
        if (section.value)
            expectedAll.append({section.section, StoredValue::toErrand(*section.value)});

    // With pieces of one byte no line, line end or character of several bytes fits in a piece;
    // 4096 holds any of these files whole. The sizes between make the cuts fall at different
    // places in the same text.
    for (const qsizetype pieceSize : {1, 2, 7, 16, 64, 4096}) {
        ReadBuffer buffer(pieceSize);
        QCOMPARE(ErrandFile(folder.native, buffer).read(sections, youzi, none), expected);
        QCOMPARE(ErrandFile(folder.native, buffer).readAll(youzi), expectedAll);
        for (qsizetype i = 0; i < sections.size(); ++i)
            QCOMPARE(ErrandFile(folder.native, buffer).read(sections[i], youzi, none), expected[i]);
    }
}

// What another program does to the file while it is read piece by piece: renaming a new file over it
// leaves the opened file whole, so the read stands; a change to the opened file's content does not.
void ErrandFileTest::changeDuringAReadOfPieces_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<FileSnapshot::Outcome>("outcome");
    QTest::newRow("a new file renamed over it") << "rename" << FileSnapshot::Outcome::Read;
    QTest::newRow("its bytes rewritten in place") << "rewrite" << FileSnapshot::Outcome::Changed;
    QTest::newRow("a line appended") << "append" << FileSnapshot::Outcome::Changed;
}

void ErrandFileTest::changeDuringAReadOfPieces()
{
    QFETCH(QString, change);
    QFETCH(FileSnapshot::Outcome, outcome);
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QByteArray original = fileBytes(folder.path);
    // The fixture is longer than 16 bytes, so the change made at the first visit comes while the
    // rest of the file is still unread.
    ReadBuffer buffer(16);
    bool changed = false;
    bool changeMade = false;
    QStringList seen;
    const SectionInterest everySection{youzi, [](const QString &, bool) { return true; }};
    const FileSnapshot::Outcome read =
        readSectionPieces(folder.native, buffer, everySection, [&](const IniDocument &piece) {
            // The exchange lets the change happen once, at the first piece visited, however many
            // pieces follow.
            if (!std::exchange(changed, true)) {
                if (change == u"rename") {
                    const QString replacement = folder.dir.filePath(QStringLiteral("replacement"));
                    writeBytes(replacement, "[20260617]\r\nYouzi=新しい版\r\n");
                    changeMade = ::rename(QFile::encodeName(replacement).constData(), folder.native.constData()) == 0;
                } else {
                    QFile file(folder.path);
                    // ReadWrite does not truncate the file, and as many blanks are written as
                    // there were bytes. The size stays the same, so the change has to be noticed
                    // by something other than the length.
                    changeMade =
                        file.open(change == u"append" ? QIODevice::Append : QIODevice::ReadWrite) &&
                        file.write(change == u"append" ? QByteArray("[x]\r\n") : QByteArray(original.size(), ' ')) > 0;
                }
            }
            if (const std::optional<QString> errand = piece.value(QStringLiteral("20260617"), youzi))
                seen << *errand;
            return true;
        });
    // Without this check a rename or a write that failed would leave the file as it was, and the
    // row for the renamed file would pass without testing anything.
    QVERIFY(changeMade);
    QCOMPARE(read, outcome);
    // The old errand and not the one of the replacement shows that the read stayed with the file
    // it had opened. When the file changed in place, the pieces may mix old and new bytes, so what
    // was seen then is not compared.
    if (outcome == FileSnapshot::Outcome::Read)
        QCOMPARE(seen, QStringList{QStringLiteral("買い物")});
}

void ErrandFileTest::readAfterWriteSeesTheSave()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    // One object reads, saves and reads again, so nothing it remembers of the file from before its
    // own save may answer the later lookups.
    ErrandFile file(folder.native);
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    file.write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋"));
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("八百屋"));
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
}

// Refusals the system makes even to the superuser. Those that need permission bits to bite are in
// tst_errand_file_processes, which runs the save as another user.
void ErrandFileTest::refusedSave_data()
{
    // The obstacle selects a branch in the test and is not a path; the reason is the last part of
    // the message, which the user sees. "no write bits" has no branch of its own and is handled by
    // the final else.
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    const QString notAFile = QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
    QTest::newRow("a folder where the file should be") << "folder" << notAFile;
    QTest::newRow("a FIFO where the file should be") << "fifo" << notAFile;
    QTest::newRow("a socket where the file should be") << "socket" << notAFile;
    QTest::newRow("a path that names a folder") << "folder path" << notAFile;
    QTest::newRow("symbolic links that lead to each other")
        << "link loop" << QStringLiteral("通常のファイルでなく、循環するシンボリックリンクがあります");
    QTest::newRow("folder path through a regular file")
        << "not a folder" << QStringLiteral("ファイルを置くフォルダーがありません");
    QTest::newRow("missing folder") << "missing folder" << QStringLiteral("ファイルを置くフォルダーがありません");
    // A save puts a new file in place by a rename, for which the system asks permission to the
    // folder and not to the old file. The write bits therefore have to be looked at by the save
    // itself, or the file would be replaced in spite of them.
    QTest::newRow("file nobody may write") << "no write bits" << QStringLiteral("ファイルが読み取り専用です");
    QTest::newRow("file above 1 GiB") << "too large" << QStringLiteral("ファイルが 1 GiB を超えています");
}

void ErrandFileTest::refusedSave()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    ErrandFolder folder(QStringLiteral("utf8.ini"));
    // The path given to the save. Some obstacles change it while folder.path still names the
    // untouched fixture, so the comparison at the end then shows that this neighbour was not
    // written to instead.
    QString path = folder.path;
    if (obstacle == u"folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (obstacle == u"fifo") {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(folder.native.constData(), 0666), 0);
    } else if (obstacle == u"socket") {
        QVERIFY(QFile::remove(path));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address has a fixed array for the path, and qstrcpy does not look at its size. A
        // temporary folder with a very long name must end the test here and not write past the
        // array.
        QVERIFY(size_t(folder.native.size()) < sizeof(address.sun_path));
        qstrcpy(address.sun_path, folder.native.constData());
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding is what creates the socket in the folder. It stays there after the descriptor is
        // closed, as a file system entry that cannot be opened like a file.
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ::close(socket);
    } else if (obstacle == u"link loop") {
        const QString other = folder.dir.filePath(QStringLiteral("other.INI"));
        QVERIFY(QFile::remove(path));
        // The first link is made while its target does not exist yet, which the system allows. The
        // second one closes the circle.
        QVERIFY(QFile::link(other, path));
        QVERIFY(QFile::link(path, other));
    } else if (obstacle == u"folder path") {
        path = folder.dir.path() + u'/';
    } else if (obstacle == u"not a folder") {
        path = folder.path + QStringLiteral("/hibinowa.INI");
    } else if (obstacle == u"missing folder") {
        path = folder.dir.filePath(QStringLiteral("gone/hibinowa.INI"));
    } else if (obstacle == u"too large") {
        // Sparse: the size without the disk space.
        QVERIFY(QFile::resize(path, (qint64(1) << 30) + 1));
    } else {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // The state is taken after the obstacle has been set up, so that whatever differs later comes
    // from the refused save.
    const QStringList entriesBefore = folder.entries();
    const QByteArray bytesBefore = fileState(folder.path);

    try {
        ErrandFile(QFile::encodeName(path)).write(QStringLiteral("20260616"), youzi, QStringLiteral("書けないはず"));
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        // The message begins with the path as it was given, with the slash at its end in the row
        // "a path that names a folder", and not with a form tidied up on the way.
        QCOMPARE(error.message(), path + QStringLiteral(" に書き込めません.\n") + reason);
    }
    QCOMPARE(folder.entries(), entriesBefore);
    QCOMPARE(fileState(folder.path), bytesBefore);
}

// The reader takes files up to 1 GiB; a save must not make one it would refuse. The file is sparse and
// the edit adds one byte without parsing it.
void ErrandFileTest::saveRefusedThatWouldPassTheSizeLimit()
{
    const ErrandFolder folder;
    writeBytes(folder.path, QByteArray());
    QVERIFY(QFile::resize(folder.path, FileSnapshot::maximumSize));
    // Changing the size stamps the file with the present, so the time that writeBytes() had set
    // must be set again.
    markWrittenLongAgo(folder.path);
    ReadBuffer buffer;
    try {
        // The edit inserts a line feed at the very end and takes nothing away, so the result would
        // be 1 073 741 825 bytes, one more than the limit.
        saveAtomically(folder.native, buffer, [](const FileSnapshot &current) {
            return FileSplice{current.bytes, current.bytes.size(), 0, QByteArray("\n")};
        });
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        QCOMPARE(error.message(),
                 folder.path + QStringLiteral(" に書き込めません.\n保存するとファイルが上限の 1 GiB を超えます"));
    }
    QCOMPARE(QFileInfo(folder.path).size(), FileSnapshot::maximumSize);
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

// A read-only file system refuses even the superuser, and the reason says so rather than blaming the
// file. Needs a file system mounted for the test, which only the superuser can do.
void ErrandFileTest::saveRefusedOnReadOnlyFileSystem()
{
    if (::geteuid() != 0)
        QSKIP("mounting a read-only file system takes the superuser");
    const ErrandFolder folder;
    const QString mountPoint = folder.dir.filePath(QStringLiteral("mounted"));
    QVERIFY(QDir().mkdir(mountPoint));
    // A command counts as successful if it could be started, ended by itself within 30 seconds and
    // returned 0. A crash or a missing program is thus a failure like any other.
    const auto mount = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("mount"), arguments);
        return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                QStringLiteral("tmpfs"), mountPoint}))
        QSKIP("this system does not let the test mount a tmpfs (a container without the right to mount)");
    const QString path = mountPoint + QStringLiteral("/hibinowa.INI");
    writeBytes(path, fixture(QStringLiteral("utf8.ini")));
    // The result is kept and checked after the unmounting. From the mounting on, a check that
    // fails would leave the function at once, with the file system still mounted in a folder that
    // is about to be removed.
    const bool readOnly = mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint});
    // Stays empty if the save is not refused, and the comparison below then fails, as no message
    // is not the message expected.
    std::optional<QString> message;
    if (readOnly) {
        try {
            ErrandFile(QFile::encodeName(path))
                .write(QStringLiteral("20260616"), youzi, QStringLiteral("書けないはず"));
        } catch (const AppError &error) {
            message = error.message();
        }
    }
    // The bytes have to be read before the unmounting, for the content of a tmpfs is gone with it.
    const QByteArray bytesAfter = fileBytes(path);
    QProcess::execute(QStringLiteral("umount"), {mountPoint});
    QVERIFY2(readOnly, "the tmpfs could not be made read-only");
    QCOMPARE(message,
             std::optional<QString>(path + QStringLiteral(" に書き込めません.\nファイルシステムが読み取り専用です")));
    QCOMPARE(bytesAfter, fixture(QStringLiteral("utf8.ini")));
}

// Another process holds the folder's lock and does not let go: the save waits a while, then is
// refused instead of freezing the program.
void ErrandFileTest::saveRefusedWhileAnotherProcessHoldsTheLock()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    QProcess holder;
    // One process that holds the lock (no fork), so that ending it ends the lock.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), folder.dir.path(), QStringLiteral("-c"),
                                           QStringLiteral("echo locked; exec sleep 60")});
    // The word is printed by the command that flock runs once it has the lock. Starting the save
    // before it arrives would be a race that the save could win.
    QVERIFY2(holder.waitForReadyRead(30'000), "flock (util-linux) did not take the lock");
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));
    std::optional<QString> message;
    ReadBuffer buffer;
    try {
        // saveAtomically() is called directly because it takes the time to wait for the lock; 100
        // ms keeps the test short. The edit would succeed on a free file, so a missing lock check
        // shows as "; saved" in front.
        saveAtomically(
            folder.native, buffer,
            [](const FileSnapshot &current) {
                return FileSplice{current.bytes, 0, 0, QByteArray("; saved\r\n")};
            },
            SaveOptions{std::chrono::milliseconds(100)});
    } catch (const AppError &error) {
        message = error.message();
    }
    // The holder is ended before the comparisons, because one that fails returns at once. Left
    // alone, its sleep would end it after a minute.
    holder.kill();
    holder.waitForFinished(30'000);
    QCOMPARE(message,
             std::optional<QString>(
                 folder.path + QStringLiteral(" に書き込めません.\nほかのプログラムがこのファイルを使っています。")));
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.ini")));
}

// A rename onto the link itself would turn it into a regular file and leave the real file with its
// old errand. The save has to follow the link and replace the file it leads to, so both ends are
// checked.
void ErrandFileTest::linkStaysALink()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QString link = folder.dir.filePath(QStringLiteral("link.INI"));
    QVERIFY(QFile::link(folder.path, link));
    ErrandFile(QFile::encodeName(link)).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.replaced.ini")));
}

// Everything the new version of the file must have of the old one: its mode, its owner (when the
// superuser saves), its ACL and its user attributes; and nothing the folder would give a new file.
void ErrandFileTest::attributesAreKept_data()
{
    // An owner of -1 and an empty text mean that the row leaves that attribute alone. The modes
    // are octal literals, so the leading 0 must stay.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("acl");
    QTest::addColumn<QByteArray>("userAttribute");
    QTest::addColumn<QString>("folderDefaultAcl");
    QTest::newRow("mode") << 0640 << -1 << QString() << QByteArray() << QString();
    QTest::newRow("set-group-ID bit") << 02660 << -1 << QString() << QByteArray() << QString();
    QTest::newRow("another owner's, saved by the superuser") << 0644 << 65534 << QString() << QByteArray() << QString();
    QTest::newRow("ACL") << 0640 << -1 << QStringLiteral("u:nobody:rw,g:nogroup:r") << QByteArray() << QString();
    QTest::newRow("user attributes") << 0600 << -1 << QString() << QByteArray("user.origin=windows") << QString();
    // A file created in a folder with a default ACL inherits entries from it. The new version of
    // the errand file is created there too, so without care it would open a private file of mode
    // 0600 to another user.
    QTest::newRow("no ACL from the folder's default ACL")
        << 0600 << -1 << QString() << QByteArray() << QStringLiteral("u:nobody:rwx");
}

void ErrandFileTest::attributesAreKept()
{
    QFETCH(int, mode);
    QFETCH(int, owner);
    QFETCH(QString, acl);
    QFETCH(QByteArray, userAttribute);
    QFETCH(QString, folderDefaultAcl);
    if (owner >= 0 && ::geteuid() != 0)
        QSKIP("giving a file to another user takes the superuser");
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    // The helper answers with the reason when the system or the file system lacks something the
    // row needs. The row is then skipped, as a failure would speak of the machine and not of the
    // save.
    const QString unsupported = setFileAttributes(folder.native, mode, owner, acl, userAttribute);
    if (!unsupported.isEmpty())
        QSKIP(qPrintable(unsupported));
    if (!folderDefaultAcl.isEmpty() &&
        QProcess::execute(QStringLiteral("setfacl"),
                          {QStringLiteral("-d"), QStringLiteral("-m"), folderDefaultAcl, folder.dir.path()}) != 0)
        QSKIP("setfacl (Debian package acl) is missing, or this file system has no ACLs");
    // The attributes expected are those the file really shows before the save, not the ones asked
    // for, since a system may show what it was given in another form.
    const QByteArray attributes = fileAttributes(folder.native);
    ErrandFile(folder.native).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    // The content is checked along with the attributes: a save that did nothing would keep all of
    // them.
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.replaced.ini")));
    QCOMPARE(fileAttributes(folder.native), attributes);
}

void ErrandFileTest::unreadableFileReadsAsMissing_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO, which would block a read") << "fifo";
    QTest::newRow("file above 1 GiB") << "too large";
}

// Obstacles that make a save throw make a lookup answer with the fallback, without an error. For
// the FIFO the test also shows that the lookup returns at all, as opening one for reading normally
// waits for a writer.
void ErrandFileTest::unreadableFileReadsAsMissing()
{
    QFETCH(QString, obstacle);
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    if (obstacle == u"folder") {
        QVERIFY(QFile::remove(folder.path));
        QVERIFY(QDir().mkdir(folder.path));
    } else if (obstacle == u"fifo") {
        QVERIFY(QFile::remove(folder.path));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.path).constData(), 0666), 0);
    } else {
        QVERIFY(QFile::resize(folder.path, (qint64(1) << 30) + 1));
    }
    QCOMPARE(ErrandFile(folder.native).read(QStringLiteral("20260616"), youzi, QStringLiteral("(none)")),
             QStringLiteral("(none)"));
}

// A file with nothing but ASCII is UTF-8, so the program's own file keeps the encoding it was
// created in through its first Japanese errand and its first errand of several lines.
void ErrandFileTest::fileCreatedByTheProgramStaysUtf8()
{
    const ErrandFolder folder;
    ErrandFile(folder.native).write(QStringLiteral("20260615"), youzi, QStringLiteral("dentist"));
    ErrandFile(folder.native).write(QStringLiteral("20260616"), youzi, QStringLiteral("歯医者"));
    ErrandFile(folder.native).write(QStringLiteral("20260617"), youzi, QStringLiteral("一行目\n二行目"));
    // The errands of three saves stand in the order they were made. The line break is a single
    // U+2028, which UTF-8 can hold, so unlike a CP932 file this one needs no change of encoding
    // for it.
    QCOMPARE(fileBytes(folder.path), QStringLiteral("[20260615]\r\nYouzi=dentist\r\n[20260616]\r\nYouzi=歯医者\r\n"
                                                    "[20260617]\r\nYouzi=一行目\u2028二行目\r\n")
                                         .toUtf8());
}

// Names that differ only in characters other than ASCII are as different as any others.
void ErrandFileTest::namesDifferingOnlyInOtherCharacters()
{
    const ErrandFolder folder;
    QString text;
    // The names share their first two characters and differ in the third, which runs from U+4E00
    // to U+55CF. The last lookup below asks for U+55D0, the next one, and must not be given a
    // neighbour's errand.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("[予定%1]\r\nYouzi=%2\r\n").arg(QChar(0x4E00 + i)).arg(i);
    writeBytes(folder.path, text.toUtf8());
    ErrandFile file(folder.native);
    for (const int i : {0, 1, 999, 1999})
        QCOMPARE(file.read(QStringLiteral("予定%1").arg(QChar(0x4E00 + i)), youzi), QString::number(i));
    QCOMPARE(file.read(QStringLiteral("予定%1").arg(QChar(0x4E00 + 2000)), youzi), QString());
}

void ErrandFileTest::filesBesideTheErrandFile_data()
{
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("kept");
    // The names taken for leftovers are a dot, the errand file's name, a dot, hexadecimal digits
    // and ".tmp". The rows below break this in one place each: letters that are no such digits,
    // another file's name, no dot in front, nothing between the dots.
    QTest::newRow("temporary files of interrupted saves")
        << QStringList{QStringLiteral(".hibinowa.INI.1f2e3d.tmp"), QStringLiteral(".hibinowa.INI.0.tmp")}
        << QStringList();
    QTest::newRow("names that only look like them")
        << QStringList()
        << QStringList{QStringLiteral(".hibinowa.INI.notes.tmp"), QStringLiteral(".other.INI.1f2e3d.tmp"),
                       QStringLiteral("hibinowa.INI.1f2e3d.tmp"), QStringLiteral(".hibinowa.INI..tmp")};
    // The lock is the kernel's: a lock file of an older program, garbage inside, neither holds the
    // save back nor is touched.
    QTest::newRow("a lock file of an older program")
        << QStringList() << QStringList{QStringLiteral("hibinowa.INI.lock")};
}

void ErrandFileTest::filesBesideTheErrandFile()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, kept);
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    // The length is given because the second byte is a NUL, at which a plain literal would end.
    // Files that count as leftovers are removed whatever they contain.
    for (const QString &name : removed + kept)
        writeBytes(folder.dir.filePath(name), QByteArray("\xFF\x00 a whole copy of the file, or garbage", 39));
    ErrandFile(folder.native).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.replaced.ini")));
    QStringList expected = kept + QStringList{QStringLiteral("hibinowa.INI")};
    // Both lists are sorted the same way, as the order of a folder's entries follows other rules
    // than the sorting of a string list.
    expected.sort();
    QStringList found = folder.entries();
    found.sort();
    QCOMPARE(found, expected);
}

// What a save compares just before its rename. A program that rewrites the file in place stamps its
// times when its write starts, so a read during that write can see the times of the finished write and
// a mix of the old and the new bytes: such a torn read differs from the file in its bytes alone.
void ErrandFileTest::snapshotStillHolds_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("holds");
    QTest::newRow("nothing changed") << "none" << true;
    QTest::newRow("a torn read: other bytes, the same version") << "torn read" << false;
    QTest::newRow("rewritten in place") << "rewritten" << false;
    QTest::newRow("grown") << "grown" << false;
    QTest::newRow("replaced by another file") << "replaced" << false;
    QTest::newRow("removed") << "removed" << false;
    // That there is no file is also a state that can hold or not. If it did not count, a first
    // save could replace a file that another program had created in the meantime.
    QTest::newRow("still missing") << "still missing" << true;
    QTest::newRow("created meanwhile") << "created" << false;
}

void ErrandFileTest::snapshotStillHolds()
{
    QFETCH(QString, change);
    QFETCH(bool, holds);
    // In these two rows the snapshot is taken in a folder without the file, and its outcome is
    // Missing.
    const bool missing = change == u"still missing" || change == u"created";
    const ErrandFolder folder(missing ? QString() : QStringLiteral("utf8.ini"));
    ReadBuffer buffer;
    FileSnapshot snapshot = FileSnapshot::take(folder.native, buffer);
    QCOMPARE(snapshot.outcome, missing ? FileSnapshot::Outcome::Missing : FileSnapshot::Outcome::Read);
    const QByteArray bytes = fixture(QStringLiteral("utf8.ini"));
    QByteArray other = bytes;
    // One byte in the middle changes and the length stays, so that neither the size nor the ends
    // of the file give the difference away.
    other[bytes.size() / 2] = '#';
    if (change == u"torn read") {
        // The snapshot is altered and not the file, which leaves the version on the disk exactly
        // as it was recorded. Comparing versions alone would accept this snapshot.
        snapshot.bytes = other;
    } else if (change == u"rewritten") {
        QFile file(folder.path);
        QVERIFY(file.open(QIODevice::ReadWrite)); // no truncation
        QCOMPARE(file.write(other), other.size());
    } else if (change == u"grown") {
        QFile file(folder.path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("\r\n"), 2);
    } else if (change == u"replaced") {
        const QString copy = folder.path + QStringLiteral(".new");
        // The copy has the same bytes as the original, and still the snapshot must not hold: it is
        // another file under the old name. So neither equal bytes nor an equal version is enough
        // without the other.
        writeBytes(copy, bytes);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), folder.native.constData()), 0);
    } else if (change == u"removed") {
        QVERIFY(QFile::remove(folder.path));
    } else if (change == u"created") {
        writeBytes(folder.path, bytes);
    }
    QCOMPARE(snapshot.stillHolds(folder.native), holds);
}

// Whether a version seen by a read speaks for the bytes read: no write can still be going on, and any
// later change gives another version. The read begins at 1 700 000 000.5 s; times in nanoseconds
// after it (negative: before).
void ErrandFileTest::versionSpeaksForItsBytes_data()
{
    QTest::addColumn<qint64>("modified");
    QTest::addColumn<qint64>("changed");
    QTest::addColumn<bool>("settled");
    // The rows are worked out in nanoseconds because stamps are kept that finely, and whether a
    // stamp ends in zeros is itself a sign of how coarse the file system's clock is.
    constexpr qint64 millisecond = 1'000'000;
    constexpr qint64 second = 1000 * millisecond;
    // Stamps of a file system with fine-grained times end in odd nanoseconds.
    constexpr qint64 fine = 123'457;
    // The two stamps differ: the inode changed after the last write to the content, as a rename
    // does it. A later write would set both anew, so a version this young already counts as
    // settled.
    QTest::newRow("renamed into place after its last write, just now")
        << -2 * millisecond + fine << -millisecond + fine << true;
    QTest::newRow("written ten seconds before") << -10 * second + fine << -10 * second + fine << true;
    QTest::newRow("written a second before") << -second + fine << -second + fine << true;
    QTest::newRow("written a millisecond before: the same stamp may come again")
        << -millisecond + fine << -millisecond + fine << false;
    QTest::newRow("written 50 ms before: its write may still go on")
        << -50 * millisecond + fine << -50 * millisecond + fine << false;
    // Setting a modification time stamps the inode with the present. The two times then lie far
    // apart, and the version is settled although its inode changed a millisecond ago.
    QTest::newRow("modification time set back, its inode changed just now")
        << -100 * second + fine << -millisecond + fine << true;
    // The age of a stamp that lies in the future cannot be told, so it never counts as long enough
    // ago.
    QTest::newRow("ahead of the clock") << second + fine << second + fine << false;
    QTest::newRow("modification time ahead of the change") << 10 * second + fine << -10 * second + fine << false;
    // Whole seconds, as ext4's small inodes, HFS+ and FAT keep them (the read began half a second in).
    QTest::newRow("whole seconds, a second and a half before") << -1500 * millisecond << -1500 * millisecond << false;
    // Ten seconds are enough even for the coarsest stamps, whereas a second and a half is not.
    // With a fine-grained stamp a second was already enough.
    QTest::newRow("whole seconds, ten and a half before") << -10500 * millisecond << -10500 * millisecond << true;
}

void ErrandFileTest::versionSpeaksForItsBytes()
{
    QFETCH(qint64, modified);
    QFETCH(qint64, changed);
    QFETCH(bool, settled);
    // The instant the read began, in nanoseconds since the epoch; the last nine digits are the
    // half second. For -1500 ms the stamp is 1 699 999 999 s and 0 ns, which is how a file system
    // that keeps whole seconds would show it.
    constexpr qint64 readBegan = 1'700'000'000'500'000'000;
    // The split needs a sum that is not negative, as a negative remainder is no valid nanosecond
    // part. The offsets of the rows are tiny against the start, so this holds.
    const auto at = [](qint64 nanoseconds) {
        return timespec{time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
    };
    FileVersion version;
    version.modified = at(readBegan + modified);
    version.changed = at(readBegan + changed);
    QCOMPARE(version.settledAt(at(readBegan)), settled);
}

// A lookup of a version whose encoding the buffer knows takes it as known, without deciding it again:
// told that a CP932 file is UTF-8, it reads the bytes as UTF-8.
void ErrandFileTest::lookupTakesTheEncodingKnownForTheVersion()
{
    const ErrandFolder folder;
    const QByteArray dentist = *Cp932Codec().encode(u"歯医者");
    writeBytes(folder.path, "[20260617]\r\nYouzi=" + dentist + "\r\n");
    ReadBuffer buffer;
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260617"), youzi), QStringLiteral("歯医者"));
    const FileVersion version = versionOf(folder.path);
    // If nothing is known for this version, UTF-16BE takes its place. No row of this test uses it,
    // so the comparison fails instead of passing by luck.
    QCOMPARE(buffer.knownEncoding().of(version).value_or(TextEncoding(TextEncoding::Kind::Utf16Be)).kind(),
             TextEncoding::Kind::Cp932);

    // A wrong encoding is planted on purpose. A right one could not show whether the lookup used
    // what was known or had decided again with the same result.
    buffer.knownEncoding().remember(version, TextEncoding(TextEncoding::Kind::Utf8));
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260617"), youzi), QString::fromUtf8(dentist));
    // Another version of the file is decided anew.
    writeBytes(folder.path, "[20260617]\r\nYouzi=" + dentist + dentist + "\r\n");
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260617"), youzi), QStringLiteral("歯医者歯医者"));
}

// A save knows what it wrote: the next read of the file it put in place need not decide its encoding.
void ErrandFileTest::saveLeavesTheEncodingOfTheSavedFileKnown_data()
{
    // The kind is that of the file after the save. In the third row it differs from the fixture's,
    // so remembering the encoding that was read and not the one that was written would fail.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("errand");
    QTest::addColumn<TextEncoding::Kind>("kind");
    QTest::newRow("UTF-8") << "utf8.ini" << QStringLiteral("歯医者") << TextEncoding::Kind::Utf8;
    QTest::newRow("CP932") << "cp932.ini" << QStringLiteral("歯医者") << TextEncoding::Kind::Cp932;
    QTest::newRow("CP932 that takes an emoji: UTF-16")
        << "cp932.ini" << QStringLiteral("🎂") << TextEncoding::Kind::Utf16Le;
    QTest::newRow("a new file") << QString() << QStringLiteral("歯医者") << TextEncoding::Kind::Utf8;
}

void ErrandFileTest::saveLeavesTheEncodingOfTheSavedFileKnown()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, errand);
    QFETCH(TextEncoding::Kind, kind);
    const ErrandFolder folder(fixtureName);
    ReadBuffer buffer;
    ErrandFile(folder.native, buffer).write(QStringLiteral("20260617"), youzi, errand);
    // Asked before any lookup through this buffer, so what is known can come from nothing but the
    // save.
    const std::optional<TextEncoding> known = buffer.knownEncoding().of(versionOf(folder.path));
    QVERIFY(known);
    QCOMPARE(known->kind(), kind);
    // The remembered encoding must also be the one that a fresh look at the bytes gives. Otherwise
    // the same file would read differently in a program that had just saved it and in one that had
    // just started.
    QCOMPARE(TextEncoding::of(fileBytes(folder.path)).kind(), kind);
    QCOMPARE(ErrandFile(folder.native, buffer).read(QStringLiteral("20260617"), youzi), errand);
}

// Another program rewrites the file in place after the save has read it: the save starts over from
// the new content instead of renaming a copy of the old one over it.
void ErrandFileTest::saveStartsOverWhenTheFileChangesMeanwhile()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QByteArray rewritten = fixture(QStringLiteral("utf8.appended.ini"));
    // Counts how often the edit is asked for. It is called again with a new snapshot when the file
    // has changed, so an edit must work out its result from the snapshot it is given and not from
    // an earlier one.
    int edits = 0;
    ReadBuffer buffer;
    saveAtomically(folder.native, buffer, [&](const FileSnapshot &current) {
        if (edits++ == 0)
            writeBytes(folder.path, rewritten);
        return FileSplice{current.bytes, current.bytes.size(), 0, QByteArray("[x]\r\nYouzi=y\r\n")};
    });
    QCOMPARE(edits, 2);
    // The section is appended to the other program's version, and once only: nothing of the
    // abandoned first attempt is left in the file.
    QCOMPARE(fileBytes(folder.path), rewritten + "[x]\r\nYouzi=y\r\n");
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

void ErrandFileTest::saveRefusedWhenTheFileKeepsChanging()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    // Lives outside the edit and grows by a line of nine bytes at each attempt, so each new
    // version differs from the last in its size as well and no snapshot can hold.
    QByteArray other = "[other]\r\n";
    ReadBuffer buffer;
    try {
        // There must be a limit to the attempts, or a save against such a neighbour would never
        // return. The test does not fix their number, just that the save ends with an error.
        saveAtomically(folder.native, buffer, [&](const FileSnapshot &current) {
            other += "Youzi=x\r\n";
            writeBytes(folder.path, other);
            return FileSplice{current.bytes, 0, 0, QByteArray("; saved\r\n")};
        });
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        QCOMPARE(error.message(),
                 folder.path +
                     QStringLiteral(" に書き込めません.\n保存の間にほかのプログラムがファイルを書き換え続けました"));
    }
    // The other program's last version stands whole, without the "; saved" line, and the folder
    // holds no temporary file from any of the attempts.
    QCOMPARE(fileBytes(folder.path), other);
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

// The main function uses QCoreApplication, so these tests run without a display, unlike those that
// open windows.
QTEST_GUILESS_MAIN(ErrandFileTest)
#include "tst_errand_file.moc"
