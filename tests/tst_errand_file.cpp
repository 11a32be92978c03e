// The errand file as the rest of the program uses it: where it is, how it reads, what a save does to
// its bytes, and the saves the system refuses. Golden files are in tests/data/errand_file/.

#include "app/app_error.h"
#include "errand_file/atomic_file_save.h"
#include "errand_file/errand_file.h"
#include "errand_file/errand_file_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

const QString youzi = QStringLiteral("Youzi");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(HIBINOWA_TEST_DATA "/errand_file/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a small regular file; of anything else, what it is and its size (a FIFO would block a
// read, and a file above 1 GiB is no test's to read).
QByteArray fileState(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return "missing";
    if (S_ISREG(status.st_mode) && status.st_size < (1 << 20))
        return fileBytes(path);
    return "mode " + QByteArray::number(status.st_mode, 8) + ", size " + QByteArray::number(qint64(status.st_size));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A folder of its own holding the errand file, optionally a copy of a fixture.
struct ErrandFolder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("hibinowa.INI"));

    explicit ErrandFolder(const QString &fixtureName = QString())
    {
        if (!fixtureName.isEmpty())
            writeBytes(path, fixture(fixtureName));
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace

class TestErrandFile : public QObject {
    Q_OBJECT

private slots:
    void errandFilePathFor_data();
    void errandFilePathFor();
    void readingRules_data();
    void readingRules();
    void lineEnds_data();
    void lineEnds();
    void encodingsRead_data();
    void encodingsRead();
    void savedBytes_data();
    void savedBytes();
    void emojiTurnsCp932IntoUtf16KeepingOtherErrands();
    void roundTrip_data();
    void roundTrip();
    void firstSaveCreatesTheFile();
    void savingTwiceKeepsOneSectionWithOneKey();
    void oneObjectReadsTheFileOnce();
    void readAfterWriteSeesTheSave();
    void refusedSave_data();
    void refusedSave();
    void linkStaysALink();
    void permissionsAreKept();
    void unreadableFileReadsAsMissing_data();
    void unreadableFileReadsAsMissing();
    void fileCreatedByTheProgramStaysUtf8();
    void namesDifferingOnlyInOtherCharacters();
    void leftoverTemporaryFilesAreRemoved();
    void garbageLockFileIsIgnored();
    void saveStartsOverWhenTheFileChangesMeanwhile();
    void saveRefusedWhenTheFileKeepsChanging();
};

void TestErrandFile::errandFilePathFor_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("errandFile");
    QTest::newRow("no extension") << "/opt/x/hibinowa"
                                  << "/opt/x/hibinowa.INI";
    QTest::newRow("extension replaced") << "cal.exe"
                                        << "cal.INI";
    QTest::newRow("renamed executable") << "/home/u/bin/mycal.bin"
                                        << "/home/u/bin/mycal.INI";
    QTest::newRow("last dot only") << "/opt/x/cal.tar.exe"
                                   << "/opt/x/cal.tar.INI";
    QTest::newRow("dot in a folder name") << "/opt/x.y/hibinowa"
                                          << "/opt/x.y/hibinowa.INI";
}

void TestErrandFile::errandFilePathFor()
{
    QFETCH(QString, executable);
    QFETCH(QString, errandFile);
    QCOMPARE(::errandFilePathFor(executable), errandFile);
}

void TestErrandFile::readingRules_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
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
    QTest::newRow("lone quote") << "quotes"
                                << "lone" << std::optional<QString>("\"");
    QTest::newRow("empty value") << "quotes"
                                 << "blank" << std::optional<QString>("");
    QTest::newRow("doubled quotes lose one pair") << "quotes"
                                                  << "twice" << std::optional<QString>("\"quoted\"");
    QTest::newRow("blanks inside quotes stay") << "quotes"
                                               << "spacedquotes" << std::optional<QString>(" keeps inner blanks ");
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

void TestErrandFile::readingRules()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, value);
    const ErrandFolder folder(QStringLiteral("reading_rules.ini"));
    ErrandFile file(folder.path);
    const QString fallback = QStringLiteral("(default)");
    QCOMPARE(file.read(section, key, fallback), value.value_or(fallback));
    // The same among other days, all read in one walk.
    const QStringList days{QStringLiteral("20991231"), section, QStringLiteral("20260101")};
    QCOMPARE(file.read(days, key, fallback).at(1), value.value_or(fallback));
}

void TestErrandFile::lineEnds_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("CR LF") << "line_ends_crlf.ini";
    QTest::newRow("LF") << "line_ends_lf.ini";
    QTest::newRow("CR") << "line_ends_cr.ini";
    QTest::newRow("mixed") << "line_ends_mixed.ini";
}

void TestErrandFile::lineEnds()
{
    QFETCH(QString, fixtureName);
    const ErrandFolder folder(fixtureName);
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260101"), youzi), QStringLiteral("one"));
    QCOMPARE(file.read(QStringLiteral("20260102"), youzi), QStringLiteral("two"));
}

void TestErrandFile::encodingsRead_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("expected");
    const QString errand = QStringLiteral("歯医者 ～ ①");
    QTest::newRow("UTF-8") << "utf8.ini" << errand;
    QTest::newRow("UTF-8 with BOM") << "utf8_bom.ini" << errand;
    QTest::newRow("CP932") << "cp932.ini" << errand;
    QTest::newRow("UTF-16LE") << "utf16le.ini" << errand;
    QTest::newRow("UTF-16BE") << "utf16be.ini" << errand;
    QTest::newRow("CP932 extensions and single bytes")
        << "cp932_extensions.ini" << QStringLiteral("～①∥－￢髙ﾊﾝｶｸ\u0080\uF8F0\uF8F1");
}

void TestErrandFile::encodingsRead()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, expected);
    const ErrandFolder folder(fixtureName);
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), expected);
}

void TestErrandFile::savedBytes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    for (const char *encoding : {"utf8", "utf8_bom", "cp932", "utf16le", "utf16be"}) {
        const QString name = QString::fromLatin1(encoding);
        QTest::addRow("%s: value replaced", encoding)
            << name + ".ini"
            << "20260617" << QStringLiteral("八百屋 ～ ②") << name + ".replaced.ini";
        QTest::addRow("%s: section appended", encoding)
            << name + ".ini"
            << "20260618" << QStringLiteral("郵便局") << name + ".appended.ini";
    }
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
    QTest::newRow("padded value quoted") << "edit_source.ini"
                                         << "20260616" << QStringLiteral(" 耳鼻科 ") << "edit_padded.ini";
    QTest::newRow("line breaks stored as U+2028")
        << "edit_source.ini"
        << "20260616" << QStringLiteral("耳鼻科\n[20260101]\r\nYouzi=x") << "edit_multiline.ini";
    QTest::newRow("last line ended before a new section")
        << "open_end.ini"
        << "20260701" << QStringLiteral("y") << "open_end.appended.ini";
    QTest::newRow("key added to a header without line break")
        << "header_only.ini"
        << "20260616" << QStringLiteral("y") << "header_only.key_added.ini";
    QTest::newRow("LF file gets LF") << "line_ends_lf.ini"
                                     << "20260103" << QStringLiteral("three") << "line_ends_lf.appended.ini";
    QTest::newRow("CR file gets CR") << "line_ends_cr.ini"
                                     << "20260103" << QStringLiteral("three") << "line_ends_cr.appended.ini";
}

void TestErrandFile::savedBytes()
{
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, value);
    QFETCH(QString, after);
    const ErrandFolder folder(before);
    ErrandFile(folder.path).write(section, youzi, value);
    QCOMPARE(fileBytes(folder.path), fixture(after));
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

void TestErrandFile::emojiTurnsCp932IntoUtf16KeepingOtherErrands()
{
    const ErrandFolder folder(QStringLiteral("cp932.ini"));
    ErrandFile(folder.path).write(QStringLiteral("20260618"), youzi, QStringLiteral("誕生日🎂"));
    QVERIFY(fileBytes(folder.path).startsWith("\xFF\xFE"));
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    QCOMPARE(file.read(QStringLiteral("20260618"), youzi), QStringLiteral("誕生日🎂"));
}

void TestErrandFile::roundTrip_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    const QString longErrand = QString(10'000, QChar(u'あ'));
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
    };
    for (const char *start : {"", "utf8.ini", "utf8_bom.ini", "cp932.ini", "utf16le.ini", "utf16be.ini"}) {
        for (const auto &v : values)
            QTest::addRow("%s in %s", v.name, *start ? start : "new file")
                << QString::fromLatin1(start) << v.value << v.readBack;
    }
}

void TestErrandFile::roundTrip()
{
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    const ErrandFolder folder(before);
    ErrandFile(folder.path).write(QStringLiteral("20260617"), youzi, value);
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), readBack);
    if (!before.isEmpty())
        QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
}

void TestErrandFile::firstSaveCreatesTheFile()
{
    const ErrandFolder folder;
    QCOMPARE(ErrandFile(folder.path).read(QStringLiteral("20260616"), youzi), QString());
    QCOMPARE(folder.entries(), QStringList());
    ErrandFile(folder.path).write(QStringLiteral("20260616"), youzi, QStringLiteral("歯医者"));
    QCOMPARE(fileBytes(folder.path), QByteArray("[20260616]\r\nYouzi=歯医者\r\n"));
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

void TestErrandFile::savingTwiceKeepsOneSectionWithOneKey()
{
    const ErrandFolder folder;
    ErrandFile(folder.path).write(QStringLiteral("20260616"), youzi, QStringLiteral("一回目"));
    ErrandFile(folder.path).write(QStringLiteral("20260616"), youzi, QStringLiteral("二回目"));
    QCOMPARE(fileBytes(folder.path), QByteArray("[20260616]\r\nYouzi=二回目\r\n"));
}

void TestErrandFile::oneObjectReadsTheFileOnce()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
    writeBytes(folder.path, "[20260617]\r\nYouzi=changed meanwhile\r\n");
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    QCOMPARE(ErrandFile(folder.path).read(QStringLiteral("20260617"), youzi), QStringLiteral("changed meanwhile"));
}

void TestErrandFile::readAfterWriteSeesTheSave()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    ErrandFile file(folder.path);
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("買い物"));
    file.write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋"));
    QCOMPARE(file.read(QStringLiteral("20260617"), youzi), QStringLiteral("八百屋"));
    QCOMPARE(file.read(QStringLiteral("20260616"), youzi), QStringLiteral("歯医者 ～ ①"));
}

// Refusals the system makes even to the superuser. Those that need permission bits to bite are in
// tst_errand_file_processes, which runs the save as another user.
void TestErrandFile::refusedSave_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder where the file should be")
        << "folder" << QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
    QTest::newRow("a FIFO where the file should be")
        << "fifo" << QStringLiteral("同じ名前のフォルダーか、通常のファイルでないものがあります");
    QTest::newRow("folder path through a regular file")
        << "not a folder" << QStringLiteral("ファイルを置くフォルダーがありません");
    QTest::newRow("missing folder") << "missing folder" << QStringLiteral("ファイルを置くフォルダーがありません");
    QTest::newRow("file nobody may write") << "no write bits" << QStringLiteral("ファイルが読み取り専用です");
    QTest::newRow("file above 1 GiB") << "too large" << QStringLiteral("ファイルが 1 GiB を超えています");
}

void TestErrandFile::refusedSave()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    ErrandFolder folder(QStringLiteral("utf8.ini"));
    QString path = folder.path;
    if (obstacle == u"folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (obstacle == u"fifo") {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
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
    const QStringList entriesBefore = folder.entries();
    const QByteArray bytesBefore = fileState(folder.path);

    try {
        ErrandFile(path).write(QStringLiteral("20260616"), youzi, QStringLiteral("書けないはず"));
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), path + QStringLiteral(" に書き込めません.\n") + reason);
    }
    QCOMPARE(folder.entries(), entriesBefore);
    QCOMPARE(fileState(folder.path), bytesBefore);
}

void TestErrandFile::linkStaysALink()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QString link = folder.dir.filePath(QStringLiteral("link.INI"));
    QVERIFY(QFile::link(folder.path, link));
    ErrandFile(link).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.replaced.ini")));
}

void TestErrandFile::permissionsAreKept()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(folder.path, permissions));
    ErrandFile(folder.path).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋"));
    QCOMPARE(QFile::permissions(folder.path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
}

void TestErrandFile::unreadableFileReadsAsMissing_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO, which would block a read") << "fifo";
    QTest::newRow("file above 1 GiB") << "too large";
}

void TestErrandFile::unreadableFileReadsAsMissing()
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
    QCOMPARE(ErrandFile(folder.path).read(QStringLiteral("20260616"), youzi, QStringLiteral("(none)")),
             QStringLiteral("(none)"));
}

// A file with nothing but ASCII is UTF-8, so the program's own file keeps the encoding it was
// created in through its first Japanese errand and its first errand of several lines.
void TestErrandFile::fileCreatedByTheProgramStaysUtf8()
{
    const ErrandFolder folder;
    ErrandFile(folder.path).write(QStringLiteral("20260615"), youzi, QStringLiteral("dentist"));
    ErrandFile(folder.path).write(QStringLiteral("20260616"), youzi, QStringLiteral("歯医者"));
    ErrandFile(folder.path).write(QStringLiteral("20260617"), youzi, QStringLiteral("一行目\n二行目"));
    QCOMPARE(fileBytes(folder.path), QStringLiteral("[20260615]\r\nYouzi=dentist\r\n[20260616]\r\nYouzi=歯医者\r\n"
                                                    "[20260617]\r\nYouzi=一行目\u2028二行目\r\n")
                                         .toUtf8());
}

// Names that differ only in characters other than ASCII are as different as any others.
void TestErrandFile::namesDifferingOnlyInOtherCharacters()
{
    const ErrandFolder folder;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("[予定%1]\r\nYouzi=%2\r\n").arg(QChar(0x4E00 + i)).arg(i);
    writeBytes(folder.path, text.toUtf8());
    ErrandFile file(folder.path);
    for (const int i : {0, 1, 999, 1999})
        QCOMPARE(file.read(QStringLiteral("予定%1").arg(QChar(0x4E00 + i)), youzi), QString::number(i));
    QCOMPARE(file.read(QStringLiteral("予定%1").arg(QChar(0x4E00 + 2000)), youzi), QString());
}

void TestErrandFile::leftoverTemporaryFilesAreRemoved()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QStringList leftovers{QStringLiteral(".hibinowa.INI.1f2e3d.tmp"), QStringLiteral(".hibinowa.INI.0.tmp")};
    const QStringList others{QStringLiteral(".hibinowa.INI.notes.tmp"), QStringLiteral(".other.INI.1f2e3d.tmp"),
                             QStringLiteral("hibinowa.INI.1f2e3d.tmp")};
    for (const QString &name : leftovers + others)
        writeBytes(folder.dir.filePath(name), "a whole copy of the file");
    ErrandFile(folder.path).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    QStringList expected = others + QStringList{QStringLiteral("hibinowa.INI")};
    expected.sort();
    QStringList found = folder.entries();
    found.sort();
    QCOMPARE(found, expected);
}

// A lock file of an older program, empty or garbage, means nothing: the lock is the kernel's.
void TestErrandFile::garbageLockFileIsIgnored()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    writeBytes(folder.dir.filePath(QStringLiteral("hibinowa.INI.lock")), "\xFF\x00garbage");
    ErrandFile(folder.path).write(QStringLiteral("20260617"), youzi, QStringLiteral("八百屋 ～ ②"));
    QCOMPARE(fileBytes(folder.path), fixture(QStringLiteral("utf8.replaced.ini")));
}

// Another program rewrites the file in place after the save has read it: the save starts over from
// the new content instead of renaming a copy of the old one over it.
void TestErrandFile::saveStartsOverWhenTheFileChangesMeanwhile()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    const QByteArray rewritten = fixture(QStringLiteral("utf8.appended.ini"));
    int edits = 0;
    saveAtomically(folder.path, [&](const QByteArray &current) {
        if (edits++ == 0)
            writeBytes(folder.path, rewritten);
        return FileSplice{current, current.size(), 0, QByteArray("[x]\r\nYouzi=y\r\n")};
    });
    QCOMPARE(edits, 2);
    QCOMPARE(fileBytes(folder.path), rewritten + "[x]\r\nYouzi=y\r\n");
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

void TestErrandFile::saveRefusedWhenTheFileKeepsChanging()
{
    const ErrandFolder folder(QStringLiteral("utf8.ini"));
    QByteArray other = "[other]\r\n";
    try {
        saveAtomically(folder.path, [&](const QByteArray &current) {
            other += "Youzi=x\r\n";
            writeBytes(folder.path, other);
            return FileSplice{current, 0, 0, QByteArray("; saved\r\n")};
        });
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        QCOMPARE(error.message(),
                 folder.path +
                     QStringLiteral(" に書き込めません.\n保存の間にほかのプログラムがファイルを書き換え続けました"));
    }
    QCOMPARE(fileBytes(folder.path), other);
    QCOMPARE(folder.entries(), QStringList{QStringLiteral("hibinowa.INI")});
}

QTEST_GUILESS_MAIN(TestErrandFile)
#include "tst_errand_file.moc"
