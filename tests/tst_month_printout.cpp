#include "month_view/month_printout.h"
#include "window_fixture.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A month printed to a PDF, read back as text with pdftotext (poppler-utils).
class MonthPrintoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageHoldsTheMonth_data();
    void pageHoldsTheMonth();
    void longErrandsEndInAnEllipsis();
    void unwritableFileIsReported();
    void paperHasTheWindowsFills_data();
    void paperHasTheWindowsFills();

private:
    QString printedText(const PrintedMonth &month);

    QString pdftotext_;
    QTemporaryDir folder_;
};

namespace {

const QStringList rokuyoNames{u"大安"_qs, u"赤口"_qs, u"先勝"_qs, u"友引"_qs, u"先負"_qs, u"仏滅"_qs};

} // namespace

void MonthPrintoutTest::initTestCase()
{
    pdftotext_ = QStandardPaths::findExecutable(u"pdftotext"_qs);
    if (pdftotext_.isEmpty())
        QSKIP("pdftotext is missing (Debian: poppler-utils, installed by scripts/install-deps): the printed text "
              "cannot be read back");
    QVERIFY(folder_.isValid());
}

QString MonthPrintoutTest::printedText(const PrintedMonth &month)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString pdf = folder_.filePath(u"month.pdf"_qs);
    printer.setOutputFileName(pdf);
    if (!printMonth(printer, month))
        return QString();
    QProcess process;
    process.start(pdftotext_, {u"-layout"_qs, u"-enc"_qs, u"UTF-8"_qs, pdf, u"-"_qs});
    if (!process.waitForFinished() || process.exitCode() != 0)
        return QString();
    // Qt's PDF writer names each glyph by the lowest code point the font gives it, so 月 and 日 come back
    // as the Kangxi radicals ⽉ and ⽇ that share their glyphs; their compatibility forms are the
    // ideographs. Nothing else is folded: "…" and full-width signs must come back as printed.
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (QChar &character : text)
        if (character.unicode() >= 0x2F00 && character.unicode() <= 0x2FDF)
            character = QString(character).normalized(QString::NormalizationForm_KC).at(0);
    return text;
}

void MonthPrintoutTest::pageHoldsTheMonth_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("rokuyo");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("holidays");

    QTest::newRow("May 2025, Golden Week")
        << u"2025"_qs << u"5"_qs << true << u"2025年5月　令和7年"_qs << 31
        << QStringList{u"憲法記念日"_qs, u"みどりの日"_qs, u"こどもの日"_qs, u"振替休日"_qs};
    QTest::newRow("December 2026, 六曜 hidden")
        << u"2026"_qs << u"12"_qs << false << u"2026年12月　令和8年"_qs << 31 << QStringList();
    QTest::newRow("February 2024, leap year") << u"2024"_qs << u"2"_qs << true << u"2024年2月　令和6年"_qs << 29
                                              << QStringList{u"建国記念の日"_qs, u"振替休日"_qs, u"天皇誕生日"_qs};
}

void MonthPrintoutTest::pageHoldsTheMonth()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(bool, rokuyo);
    QFETCH(QString, heading);
    QFETCH(int, days);
    QFETCH(QStringList, holidays);

    // Errands on the first, a middle and the last day, one of two lines; another month's errand.
    const QString prefix = year + month.rightJustified(2, u'0');
    TestErrandFile errandFile;
    ErrandStore store(errandFile.path());
    store.save(prefix + u"01"_qs, u"月初めの会議"_qs);
    store.save(prefix + u"15"_qs, u"買い物：牛乳とパン\r\n午後3時 ABC"_qs);
    store.save(prefix + QString::number(days), u"月末の締め"_qs);
    store.save(u"20300101"_qs, u"よその月の用事"_qs);

    TestProgram program(QDate(2026, 12, 16), errandFile.path());
    renderMonth(*program.Form1, year, month);
    const std::optional<PrintedMonth> printed = printedMonthOf(program.Form1->shownPage(), program.errands, rokuyo);
    QVERIFY(printed);
    QCOMPARE(printed->errands.size(), days);

    const QString text = printedText(*printed);
    QVERIFY2(!text.isEmpty(), "nothing printed or read back");
    const QString flat = QString(text).remove(QRegularExpression(u"\\s+"_qs));
    // pdftotext lays the ideographic space out as blanks.
    QVERIFY2(flat.contains(QString(heading).remove(u'　')), qPrintable(text));
    const QStringList words = text.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
    for (int day = 1; day <= days; ++day)
        QVERIFY2(words.contains(QString::number(day)), qPrintable(u"day %1 in:\n"_qs.arg(day) + text));
    QVERIFY(!words.contains(QString::number(days + 1)));
    for (const QString &holiday : holidays)
        QVERIFY2(flat.contains(holiday), qPrintable(holiday + u" in:\n"_qs + text));
    for (const QString &errand : {u"月初めの会議"_qs, u"買い物：牛乳とパン"_qs, u"午後3時ABC"_qs, u"月末の締め"_qs})
        QVERIFY2(flat.contains(errand), qPrintable(errand + u" in:\n"_qs + text));
    QVERIFY(!flat.contains(u"よその月の用事"_qs));
    int rokuyoCount = 0;
    for (const QString &name : rokuyoNames)
        rokuyoCount += text.count(name);
    QCOMPARE(rokuyoCount, rokuyo ? days : 0);
}

void MonthPrintoutTest::longErrandsEndInAnEllipsis()
{
    PrintedMonth month{.page = MonthPage(2025, 5), .errands = QStringList(31), .showsRokuyo = true};
    // Twenty lines on the 7th: the cell holds the first few, the last of them ending in "…".
    QStringList lines;
    for (int line = 1; line <= 20; ++line)
        lines << u"予定%1番"_qs.arg(line);
    month.errands[6] = lines.join(u"\r\n"_qs);
    // One long line on the 8th, broken to the cell's width.
    month.errands[7] = QString(200, u'あ') + u"最後の言葉"_qs;
    const QString text = printedText(month);
    QVERIFY2(!text.isEmpty(), "nothing printed or read back");
    const QString flat = QString(text).remove(QRegularExpression(u"\\s+"_qs));
    QVERIFY2(flat.contains(u"予定1番"_qs) && flat.contains(u"予定2番"_qs), qPrintable(text));
    QVERIFY2(!flat.contains(u"予定20番"_qs), qPrintable(text));
    QVERIFY2(flat.contains(u"あああ"_qs), qPrintable(text));
    QVERIFY2(!flat.contains(u"最後の言葉"_qs), qPrintable(text));
    QVERIFY2(text.count(QChar(0x2026)) >= 2, qPrintable(text));
}

void MonthPrintoutTest::unwritableFileIsReported()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder_.filePath(u"no such folder/month.pdf"_qs));
    const PrintedMonth month{.page = MonthPage(2025, 5), .errands = QStringList(31), .showsRokuyo = true};
    QVERIFY(!printMonth(printer, month));
}

void MonthPrintoutTest::paperHasTheWindowsFills_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("May 2025: starts on a Thursday, six rows") << 2025 << 5;
    QTest::newRow("February 2026: starts on a Sunday, four rows") << 2026 << 2;
    QTest::newRow("August 2026: starts on a Saturday") << 2026 << 8;
}

// Each printed cell in the fill the window gives the same cell: the designed colours themselves where
// they are bright (red Sundays, aqua Saturdays), and one colour on paper for each of the others.
void MonthPrintoutTest::paperHasTheWindowsFills()
{
    QFETCH(int, year);
    QFETCH(int, month);
    TestProgram program;
    renderMonth(*program.Form1, QString::number(year), QString::number(month));
    const PrintedMonth printed{.page = program.Form1->shownPage(), .errands = {}, .showsRokuyo = false};

    QImage paper(1400, 1000, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    drawMonthPage(painter, QRectF(paper.rect()), printed);
    painter.end();

    // The layout drawMonthPage uses: a heading, the weekday row, then six rows of cells.
    const qreal top = paper.height() * (0.08 + 0.045);
    const qreal cellWidth = paper.width() / 7.0;
    const qreal cellHeight = (paper.height() - top) / 6;
    QHash<TColor, QRgb> paperColourOf;
    for (int index = 0; index < 42; ++index) {
        // The bottom left corner of an errand-less cell holds nothing but its fill.
        const QPoint corner(int((index % 7) * cellWidth + 4), int(top + (index / 7 + 1) * cellHeight - 4));
        const QRgb onPaper = paper.pixel(corner);
        const TColor inWindow = program.Form1->DayPanels[index]->color();
        if (inWindow == clRed)
            QCOMPARE(QColor(onPaper), QColor(Qt::red));
        else if (inWindow == clAqua)
            QCOMPARE(QColor(onPaper), QColor(Qt::cyan));
        const QRgb seen = paperColourOf.value(inWindow, onPaper);
        QVERIFY2(seen == onPaper, qPrintable(u"cell %1"_qs.arg(index)));
        paperColourOf.insert(inWindow, onPaper);
    }
    // As many colours on paper as in the window: no two fills printed alike.
    QCOMPARE(QSet<QRgb>(paperColourOf.cbegin(), paperColourOf.cend()).size(), paperColourOf.size());
}

QTEST_MAIN(MonthPrintoutTest)
#include "tst_month_printout.moc"
