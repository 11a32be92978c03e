// The errand file's encodings: how a file's encoding is decided (the UTF-8 check over the whole file,
// so sequences anywhere in it matter), and CP932 as Windows has it.

#include "errand_file/internal/cp932_codec.h"
#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/text_encoding.h"

#include <QTest>

#include <optional>

using Kind = TextEncoding::Kind;

class TestErrandFileEncoding : public QObject {
    Q_OBJECT

private slots:
    void encodingOf_data();
    void encodingOf();
    void cp932Decode_data();
    void cp932Decode();
    void cp932EmptyRowsHoldNoCharacter();
    void cp932Encode_data();
    void cp932Encode();
    void cp932Names_data();
    void cp932Names();
};

void TestErrandFileEncoding::encodingOf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Kind>("kind");
    const QByteArray ascii31(31, 'a');
    const QByteArray japanese = QStringLiteral("歯医者に行く").toUtf8().repeated(200);
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE[\0", 4) << Kind::Utf16Le;
    QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\0[", 4) << Kind::Utf16Be;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[a]") << Kind::Utf8WithBom;
    QTest::newRow("UTF-8 mark before bytes that are not UTF-8") << QByteArray("\xEF\xBB\xBF\xFF") << Kind::Utf8WithBom;
    QTest::newRow("a new file") << QByteArray() << Kind::Utf8;
    // The program writes new files in UTF-8; one that holds no Japanese yet must stay UTF-8.
    QTest::newRow("only ASCII") << QByteArray("[a]\r\nYouzi=x\r\n").repeated(20) << Kind::Utf8;
    QTest::newRow("valid UTF-8 with Japanese") << QStringLiteral("[a]\r\nYouzi=歯医者").toUtf8() << Kind::Utf8;
    QTest::newRow("long Japanese") << japanese << Kind::Utf8;
    QTest::newRow("four-byte emoji") << QByteArray("\xF0\x9F\x8E\x82") << Kind::Utf8;
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << Kind::Utf8;
    QTest::newRow("sequence across a block edge") << ascii31 + "\xE3\x81\x82" + ascii31 << Kind::Utf8;
    QTest::newRow("CP932") << QByteArray("[a]\r\nYouzi=\x8E\x95\x88\xE3\x8E\xD2") << Kind::Cp932;
    QTest::newRow("UTF-8 with one bad byte") << QStringLiteral("[a]\r\nYouzi=歯医者").toUtf8() + "\x81" << Kind::Cp932;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << Kind::Cp932;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << Kind::Cp932;
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\x80") << Kind::Cp932;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\x80") << Kind::Cp932;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\x80") << Kind::Cp932;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << Kind::Cp932;
    QTest::newRow("stray continuation") << QByteArray("a\x80") << Kind::Cp932;
    QTest::newRow("continuation missing") << QByteArray("\xE3\x81"
                                                        "a")
                                          << Kind::Cp932;
    QTest::newRow("cut at the end") << QByteArray("abc\xE3\x81") << Kind::Cp932;
    QTest::newRow("cut across a block edge") << ascii31 + "\xE3\x81" + ascii31 << Kind::Cp932;
    QTest::newRow("error after 8 KB of valid text") << japanese.repeated(2) + "\xFF" + japanese << Kind::Cp932;
    QTest::newRow("half-width katakana in CP932") << QByteArray("[a]\r\nYouzi=\xB6\xC0\xB6\xC5") << Kind::Cp932;
    // Valid UTF-8 either way: the more plausible reading wins, UTF-8 when they tie.
    QTest::newRow("ﾃｽ, not ý") << QByteArray("[20240616]\r\nYouzi=\xC3\xBD") << Kind::Cp932;
    QTest::newRow("燿ア, not U+0803 A") << QByteArray("[20240616]\r\nYouzi=\xE0\xA0\x83\x41") << Kind::Cp932;
    QTest::newRow("Greek in UTF-8, half-width katakana in CP932") << QStringLiteral("Youzi=αβ").toUtf8() << Kind::Cp932;
    QTest::newRow("katakana in UTF-8, a kanji and a half-width comma in CP932: a tie")
        << QStringLiteral("Youzi=イ").toUtf8() << Kind::Utf8;
    QTest::newRow("Japanese with a Latin-1 letter")
        << QStringLiteral("[a]\r\nYouzi=歯医者 café").toUtf8() << Kind::Utf8;
    QTest::newRow("full-width forms") << QStringLiteral("Youzi=ＡＢＣ１２３").toUtf8() << Kind::Utf8;
    QTest::newRow("line separator") << QStringLiteral("Youzi=一行目\u2028二行目").toUtf8() << Kind::Utf8;
    QTest::newRow("circled numbers and symbols") << QStringLiteral("Youzi=①★※").toUtf8() << Kind::Utf8;
}

void TestErrandFileEncoding::encodingOf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Kind, kind);
    QCOMPARE(TextEncoding::of(bytes).kind(), kind);
    // The document decides by the same rule.
    QCOMPARE(IniDocument(bytes).encoding().kind(), kind);
    // And in pieces, as an edit is judged.
    const qsizetype middle = bytes.indexOf('=') + 1;
    const QByteArrayView pieces[] = {QByteArrayView(bytes).first(middle), QByteArrayView(bytes).sliced(middle)};
    QCOMPARE(TextEncoding::of(pieces).kind(), kind);
    // And a byte at a time, as far as a lookup reads: until the bytes decide it.
    const auto decidedByteByByte = [&](TextEncoding::Detection detection) {
        for (qsizetype at = 0; at < bytes.size() && !detection.decided(); ++at)
            detection.add(QByteArrayView(bytes).sliced(at, 1));
        return detection.result().kind();
    };
    QCOMPARE(decidedByteByByte(TextEncoding::Detection()), kind);
    // Bytes known to be valid UTF-8 (without a byte order mark) decide alike when taken as such.
    const bool validUtf8 = QString::fromUtf8(bytes).toUtf8() == bytes; // else U+FFFD stands in
    if (validUtf8 && !bytes.startsWith("\xEF\xBB\xBF"))
        QCOMPARE(decidedByteByByte(TextEncoding::Detection::ofValidUtf8()), kind);
}

void TestErrandFileEncoding::cp932Decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("control bytes as themselves") << QByteArray("\x1A\x1C\x7F") << QStringLiteral("\x1A\x1C\x7F");
    QTest::newRow("backslash and tilde") << QByteArray("\\~") << QStringLiteral("\\~");
    QTest::newRow("wave dash as Windows maps it") << QByteArray("\x81\x60") << QStringLiteral("～");
    QTest::newRow("'[' as a second byte") << QByteArray("\x81\x5B") << QStringLiteral("ー");
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a\uFFFD");
    QTest::newRow("lead byte before a line break") << QByteArray("\x82\r\n") << QStringLiteral("\uFFFD\r\n");
    QTest::newRow("lead byte before 7F") << QByteArray("\x82\x7F") << QStringLiteral("\uFFFD\x7F");
    QTest::newRow("user-defined area") << QByteArray("\xF0\x40") << QStringLiteral("\uE000");
    // Each "a" is a stretch of its own, and each stretch may reach twice as far as the one before.
    QTest::newRow("a hundred short stretches")
        << QByteArray("a\x80").repeated(100) << QStringLiteral("a\u0080").repeated(100);
}

void TestErrandFileEncoding::cp932Decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp932Codec().decode(bytes), text);
}

// The rows a strict decoding refuses on sight, before the conversion table is loaded: the table has no
// character in them either.
void TestErrandFileEncoding::cp932EmptyRowsHoldNoCharacter()
{
    for (const unsigned char lead : {0x85, 0x86, 0xEB, 0xEC, 0xEF}) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[] = {char(lead), char(trail)};
            const QByteArrayView bytes(pair, 2);
            QVERIFY2(Cp932Codec().decode(bytes).contains(QChar::ReplacementCharacter),
                     qPrintable(bytes.toByteArray().toHex()));
            QCOMPARE(Cp932Codec().decodeStrictly(bytes), std::nullopt);
        }
    }
    // A lead byte of a row with characters decodes strictly as ever.
    QCOMPARE(Cp932Codec().decodeStrictly("\x87\x40"), std::optional<QString>(QStringLiteral("①")));
}

void TestErrandFileEncoding::cp932Encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    const std::optional<QByteArray> lacking;
    QTest::newRow("Japanese") << QStringLiteral("歯医者") << std::optional<QByteArray>("\x8E\x95\x88\xE3\x8E\xD2");
    QTest::newRow("control characters") << QStringLiteral("\x1A\x1C\x7F") << std::optional<QByteArray>("\x1A\x1C\x7F");
    QTest::newRow("NEC and IBM characters")
        << QStringLiteral("①～∥") << std::optional<QByteArray>("\x87\x40\x81\x60\x81\x61");
    QTest::newRow("half-width katakana") << QStringLiteral("ﾃｧ") << std::optional<QByteArray>("\xC3\xA7");
    QTest::newRow("emoji") << QStringLiteral("🎂") << lacking;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << lacking;
    QTest::newRow("yen sign") << QStringLiteral("¥") << lacking;
    QTest::newRow("JIS wave dash") << QStringLiteral("〜") << lacking;
}

void TestErrandFileEncoding::cp932Encode()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QByteArray>, bytes);
    QCOMPARE(Cp932Codec().encode(text), bytes);
}

// Section names in CP932 are read character by character: a second byte that looks like "]" or like an
// ASCII letter belongs to its character.
void TestErrandFileEncoding::cp932Names_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<std::optional<QString>>("value");
    const QByteArray hyphenSection("[\x81\x5D]\r\nYouzi=\x82\xA0\r\n");   // "‐" is 81 5D
    const QByteArray katakanaSection("[\x83\x41]\r\nYouzi=\x82\xA0\r\n"); // "ア" is 83 41, "ヂ" 83 61
    QTest::newRow("']' as a second byte") << hyphenSection << QStringLiteral("‐") << std::optional<QString>("あ");
    QTest::newRow("letter as a second byte keeps its case")
        << katakanaSection << QStringLiteral("ヂ") << std::optional<QString>();
    QTest::newRow("the character itself") << katakanaSection << QStringLiteral("ア") << std::optional<QString>("あ");
}

void TestErrandFileEncoding::cp932Names()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(std::optional<QString>, value);
    const IniDocument document(file);
    QCOMPARE(document.encoding().kind(), Kind::Cp932);
    QCOMPARE(document.value(section, QStringLiteral("Youzi")), value);
    // Among other names, looked up in one walk.
    const QList<std::optional<QString>> values =
        document.values({QStringLiteral("20260101"), section, QStringLiteral("x")}, QStringLiteral("Youzi"));
    QCOMPARE(values.at(1), value);
}

QTEST_GUILESS_MAIN(TestErrandFileEncoding)
#include "tst_errand_file_encoding.moc"
