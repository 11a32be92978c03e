/*
 * Checks the conversions between text and numbers or dates, and what the user sees when one fails.
 * StrToInt and StrToDate throw an AppError that quotes the rejected text; runGuarded, wrapped
 * around a handler, catches it, shows its message in an error box and returns false. Most tests
 * call the conversions directly; the last two go through the guard, with a MessageBoxRecorder in
 * place of real boxes so that the texts can be compared. The application's title is tested here
 * too, as it is the caption of those boxes.
 */
#include "foundation/app_error.h"
#include "foundation/text_conversions.h"
#include "message_box_recorder.h"
#include "ui_common/application_title.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"

#include <QTest>

class TextConversionsTest : public QObject {
    Q_OBJECT
private slots:
    void integerOfText_data();
    void integerOfText();
    void strictIntegerNamesTheWholeText();
    void dateOfText_data();
    void dateOfText();
    void dateErrorNamesTheWholeText();
    void datePatterns_data();
    void datePatterns();
    void printfFormats_data();
    void printfFormats();
    void applicationTitle_data();
    void applicationTitle();
    void errorDisplay_data();
    void errorDisplay();
    void failingConversionEndsTheHandler_data();
    void failingConversionEndsTheHandler();
};

void TextConversionsTest::integerOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Rows that are not valid hold 0 here, which integerOfText() does not compare.
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << u"12"_qs << true << 12;
    // Leading spaces are skipped, but a trailing space, a tab or a full-width space makes the text
    // invalid.
    QTest::newRow("leading space") << u" 12"_qs << true << 12;
    QTest::newRow("many leading spaces") << u"   12"_qs << true << 12;
    QTest::newRow("trailing space") << u"12 "_qs << false << 0;
    QTest::newRow("leading tab") << u"\t12"_qs << false << 0;
    QTest::newRow("leading full-width space") << u"　12"_qs << false << 0;
    QTest::newRow("plus sign") << u"+7"_qs << true << 7;
    QTest::newRow("minus sign") << u"-5"_qs << true << -5;
    // At most one sign is taken, and the digits or the hex prefix have to follow it directly.
    QTest::newRow("two signs") << u"+-5"_qs << false << 0;
    QTest::newRow("space after sign") << u"- 5"_qs << false << 0;
    QTest::newRow("leading zeros") << u"06"_qs << true << 6;
    // Hex is marked by $, 0x or x, the letter in either case: $1F is 1 × 16 + 15 = 31.
    QTest::newRow("dollar hex") << u"$1F"_qs << true << 31;
    QTest::newRow("0x hex") << u"0x10"_qs << true << 16;
    QTest::newRow("0X hex") << u"0X1f"_qs << true << 31;
    QTest::newRow("x hex") << u"x10"_qs << true << 16;
    QTest::newRow("X hex") << u"XfF"_qs << true << 255;
    QTest::newRow("negative hex") << u"-$1F"_qs << true << -31;
    // Eight hex digits fill 32 bits and are read as a signed number, so all ones give -1. The nine
    // digits of the next row no longer fit.
    QTest::newRow("hex all ones") << u"$FFFFFFFF"_qs << true << -1;
    QTest::newRow("hex nine digits") << u"$1FFFFFFFF"_qs << false << 0;
    QTest::newRow("lone prefix") << u"$"_qs << false << 0;
    QTest::newRow("lone 0x") << u"0x"_qs << false << 0;
    QTest::newRow("bad hex digit") << u"$1G"_qs << false << 0;
    // QChar::isDigit() would accept these characters; the conversion takes ASCII digits only.
    QTest::newRow("full-width digits") << u"１２"_qs << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("only spaces") << u"   "_qs << false << 0;
    QTest::newRow("lone sign") << u"-"_qs << false << 0;
    // Decimal numbers may use the whole range of a 32-bit int, both ends included. One past either
    // end is an error and does not wrap round.
    QTest::newRow("max") << u"2147483647"_qs << true << 2147483647;
    QTest::newRow("max plus one") << u"2147483648"_qs << false << 0;
    // The literal is wider than int, while Qt Test checks each value against the column's type,
    // hence the cast.
    QTest::newRow("min") << u"-2147483648"_qs << true << int(-2147483648LL);
    QTest::newRow("min minus one") << u"-2147483649"_qs << false << 0;
    // Leading zeros do not count towards the range, so the length of the text cannot decide
    // whether it overflows.
    QTest::newRow("long zeros") << u"000000000000000000007"_qs << true << 7;
    QTest::newRow("decimal point") << u"1.0"_qs << false << 0;
}

void TextConversionsTest::integerOfText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // A failed parse has no value and becomes -99 here. No valid row expects -99, so a failure
    // cannot pass for a result.
    QCOMPARE(parseInteger(text).value_or(-99), valid ? value : -99);
    if (valid) {
        QCOMPARE(StrToInt(text), value);
    } else {
        // StrToInt() has to reject the same texts as parseInteger(), but by throwing.
        QVERIFY_THROWS_EXCEPTION(AppError, StrToInt(text));
    }
}

void TextConversionsTest::strictIntegerNamesTheWholeText()
{
    try {
        StrToInt(u"12 "_qs);
        // Reached only if nothing was thrown; without it the test would pass with no message
        // compared.
        QFAIL("no error");
    } catch (const AppError &error) {
        // The trailing space stays inside the quotes: the message gives the text untrimmed.
        QCOMPARE(error.message(), u"'12 ' は整数ではありません"_qs);
    }
}

void TextConversionsTest::dateOfText_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDate marks a text that has to be rejected.
    QTest::addColumn<QDate>("date");

    QTest::newRow("plain") << u"2018/06/1"_qs << QDate(2018, 6, 1);
    QTest::newRow("padded year") << u"0005/06/1"_qs << QDate(5, 6, 1);
    // The year is read from the first digit on, so a sign or letters before it are skipped: -005
    // gives year 5.
    QTest::newRow("negative year skips sign") << u"-005/06/1"_qs << QDate(5, 6, 1);
    QTest::newRow("text before digits") << u"abc2018/06/1"_qs << QDate(2018, 6, 1);
    QTest::newRow("spaces around") << u" 2018 / 6 / 1 "_qs << QDate(2018, 6, 1);
    QTest::newRow("leap day") << u"2024/02/29"_qs << QDate(2024, 2, 29);
    QTest::newRow("last day") << u"9999/12/31"_qs << QDate(9999, 12, 31);
    QTest::newRow("leading zeros are not significant") << u"00002018/06/1"_qs << QDate(2018, 6, 1);
    QTest::newRow("month 13") << u"2018/13/1"_qs << QDate();
    QTest::newRow("month 0") << u"2018/00/1"_qs << QDate();
    // Years run from 1 to 9999: 0000 is rejected, and so is 10000 below.
    QTest::newRow("year 0") << u"0000/06/1"_qs << QDate();
    QTest::newRow("common year Feb 29") << u"2023/02/29"_qs << QDate();
    // 1900 divides by 100 but not by 400, so its February has 28 days.
    QTest::newRow("1900 not leap") << u"1900/02/29"_qs << QDate();
    QTest::newRow("five-digit year") << u"10000/01/1"_qs << QDate();
    // Skipping to the first digit is for the year alone; a sign before the month is an error.
    QTest::newRow("negative month") << u"2018/-1/1"_qs << QDate();
    QTest::newRow("two numbers") << u"2018/06"_qs << QDate();
    QTest::newRow("trailing text") << u"2018/06/1x"_qs << QDate();
    QTest::newRow("other separator") << u"2018-06-1"_qs << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TextConversionsTest::dateOfText()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);

    if (date.isValid()) {
        QCOMPARE(StrToDate(text), date);
    } else {
        QVERIFY_THROWS_EXCEPTION(AppError, StrToDate(text));
    }
}

void TextConversionsTest::dateErrorNamesTheWholeText()
{
    try {
        StrToDate(u"2018/13/1"_qs);
        QFAIL("no error");
    } catch (const AppError &error) {
        // Only the month is wrong, yet the message quotes the whole date.
        QCOMPARE(error.message(), u"'2018/13/1' は日付または時刻ではありません"_qs);
    }
}

void TextConversionsTest::datePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    QTest::newRow("yyyy") << u"yyyy"_qs << QDate(2026, 6, 5) << u"2026"_qs;
    QTest::newRow("yyyy small year") << u"yyyy"_qs << QDate(5, 6, 5) << u"0005"_qs;
    // mm is the month, not minutes. It is padded to two digits, while d is not: the fifth gives 5.
    QTest::newRow("mm") << u"mm"_qs << QDate(2026, 6, 5) << u"06"_qs;
    QTest::newRow("MM upper case") << u"MM"_qs << QDate(2026, 11, 5) << u"11"_qs;
    QTest::newRow("d") << u"d"_qs << QDate(2026, 6, 5) << u"5"_qs;
    QTest::newRow("d two digits") << u"d"_qs << QDate(2026, 6, 25) << u"25"_qs;
    QTest::newRow("yyyymmdd") << u"yyyymmdd"_qs << QDate(2026, 6, 5) << u"20260605"_qs;
    // The year is padded to four digits, so the text keeps its eight characters and sorts by date.
    QTest::newRow("yyyymmdd year below 1000") << u"yyyymmdd"_qs << QDate(999, 1, 2) << u"09990102"_qs;
    // aaa gives the weekday as one Japanese character; the pattern may be in either case.
    QTest::newRow("aaa Sunday") << u"aaa"_qs << QDate(2026, 11, 1) << u"日"_qs;
    QTest::newRow("aaa Wednesday") << u"AAA"_qs << QDate(2026, 12, 16) << u"水"_qs;
    QTest::newRow("aaa Saturday") << u"aaa"_qs << QDate(2026, 12, 19) << u"土"_qs;
}

void TextConversionsTest::datePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(FormatDateTime(pattern, date), text);
}

void TextConversionsTest::printfFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("%04d") << u"%04d"_qs << 5 << u"0005"_qs;
    // The width counts the sign, so -5 gets two zeros to fill four places. It is a minimum: 12345
    // in the next row is not cut.
    QTest::newRow("%04d negative") << u"%04d"_qs << -5 << u"-005"_qs;
    QTest::newRow("%04d wide") << u"%04d"_qs << 12345 << u"12345"_qs;
    QTest::newRow("%02d") << u"%02d"_qs << 6 << u"06"_qs;
    QTest::newRow("%d") << u"%d"_qs << 6 << u"6"_qs;
    QTest::newRow("%i") << u"%i"_qs << 999 << u"999"_qs;
}

void TextConversionsTest::printfFormats()
{
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, text);
    // The QByteArray from toLatin1() lives until the end of the full expression, so the pointer
    // holds while Format reads it.
    QCOMPARE(Format(format.toLatin1().constData(), value), text);
}

void TextConversionsTest::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // The title is the file name up to its first dot, with the letters after the first one in
    // lower case. The first stays as it is: hibinowa does not become Hibinowa.
    QTest::newRow("windows name") << u"/x/CalApp.exe"_qs << u"Calapp"_qs;
    QTest::newRow("plain name") << u"/opt/hibinowa/hibinowa"_qs << u"hibinowa"_qs;
    QTest::newRow("cut at first dot") << u"/x/My.Cal.exe"_qs << u"My"_qs;
    // A dot in a folder's name does not cut the title.
    QTest::newRow("dot in folder") << u"/x.y/HIBI"_qs << u"Hibi"_qs;
}

void TextConversionsTest::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleOf(path), title);
}

void TextConversionsTest::errorDisplay_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // A message without a closing mark gets an ASCII period, after Japanese text too.
    QTest::newRow("japanese gets a period") << u"'x' は整数ではありません"_qs << u"'x' は整数ではありません."_qs;
    QTest::newRow("ends with period") << u"done."_qs << u"done."_qs;
    QTest::newRow("ends with exclamation") << u"stop!"_qs << u"stop!"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TextConversionsTest::errorDisplay()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);

    MessageBoxRecorder recorder;
    // A reference, not a copy, so that it also shows the box added by the second runGuarded call.
    const QList<RecordedBox> &boxes = recorder.boxes;
    QVERIFY(!runGuarded(recorder, [&] { throw AppError(message); }));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].kind, MessageBoxKind::Error);
    // The :: is needed: inside the class the plain name finds the test slot applicationTitle(),
    // which hides the function.
    QCOMPARE(boxes[0].caption, ::applicationTitle());
    QCOMPARE(boxes[0].text, shown);

    // Any other exception shows an error with an empty message.
    QVERIFY(!runGuarded(recorder, [] { throw std::runtime_error("boom"); }));
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].kind, MessageBoxKind::Error);
    QCOMPARE(boxes[1].text, QString());
}

// A conversion that fails raises: the guard shows its message and the rest of the handler does not run.
void TextConversionsTest::failingConversionEndsTheHandler_data()
{
    QTest::addColumn<bool>("isDate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The first digit is ASCII and the second full-width; one bad character spoils the whole text.
    QTest::newRow("integer") << false << u"1２"_qs << u"'1２' は整数ではありません."_qs;
    // A number out of range gets the same message as a text that is no number.
    QTest::newRow("integer out of range") << false << u"2147483648"_qs << u"'2147483648' は整数ではありません."_qs;
    QTest::newRow("date") << true << u"2018/13/1"_qs << u"'2018/13/1' は日付または時刻ではありません."_qs;
    QTest::newRow("year 0") << true << u"0000/06/1"_qs << u"'0000/06/1' は日付または時刻ではありません."_qs;
}

void TextConversionsTest::failingConversionEndsTheHandler()
{
    QFETCH(bool, isDate);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    MessageBoxRecorder recorder;
    bool ranOn = false;
    QVERIFY(!runGuarded(recorder, [&] {
        if (isDate)
            StrToDate(text);
        else
            StrToInt(text);
        // Reached only if the conversion returned; an AppError leaves the lambda before this.
        ranOn = true;
    }));
    QVERIFY(!ranOn);
    // Comparing the whole list also shows that exactly one box came up.
    QCOMPARE(recorder.texts(), QStringList{shown});
}

// No GUI application is needed, as the recorder takes the boxes.
QTEST_GUILESS_MAIN(TextConversionsTest)
#include "tst_text_conversions.moc"
