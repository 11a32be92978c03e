#include "month_view/month_printout.h"
#include "window_fixture.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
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
    void textReadsAsPrinted();
    void paperHasTheWindowsFills_data();
    void paperHasTheWindowsFills();
    void weeksTheMonthNeeds_data();
    void weeksTheMonthNeeds();
    void errandsInReadableType();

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
    // As read: nothing is folded, so a look-alike in place of what was printed fails the test.
    return QString::fromUtf8(process.readAllStandardOutput());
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
    const std::optional<PrintedMonth> printed =
        printedMonthOf(program.Form1->shownPage(), program.errands, program.whole->repeats(), rokuyo);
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

// The text layer says what the page shows: searched or copied, the heading's 月 and the 六曜's 大安 are
// the ideographs, not the Kangxi radicals ⽉ (U+2F49) and ⼤ (U+2F24) that look the same.
void MonthPrintoutTest::textReadsAsPrinted()
{
    PrintedMonth month{.page = MonthPage(2025, 5), .errands = QStringList(31), .showsRokuyo = true};
    month.errands[8] = u"月例の大安売り"_qs;
    const QString text = printedText(month);
    QVERIFY2(!text.isEmpty(), "nothing printed or read back");
    QVERIFY2(text.contains(u"2025年5月"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"大安"_qs), qPrintable(text));
    QVERIFY2(QString(text).remove(QRegularExpression(u"\\s+"_qs)).contains(u"月例の大安売り"_qs), qPrintable(text));
    for (const QChar character : text) {
        // CJK Radicals Supplement and Kangxi Radicals.
        const bool radical = character.unicode() >= 0x2E80 && character.unicode() <= 0x2FDF;
        QVERIFY2(!radical,
                 qPrintable(u"U+%1 in:\n"_qs.arg(uint(character.unicode()), 4, 16, QLatin1Char('0')).toUpper() + text));
    }
}

namespace {

// The month as drawMonthPage draws it on a page of 1400 × 1000 pixels, at the top of a sheet that is
// `below` pixels longer, where the page's bottom edge shows.
constexpr int pageWidth = 1400;
constexpr int pageHeight = 1000;
QImage paperOf(const PrintedMonth &printed, int below = 0)
{
    QImage paper(pageWidth, pageHeight + below, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    drawMonthPage(painter, QRectF(0, 0, pageWidth, pageHeight), printed);
    painter.end();
    return paper;
}

// The layout drawMonthPage uses: a heading, the weekday row, then the weeks' rows down to the page's end.
constexpr qreal gridTop = pageHeight * (0.08 + 0.045);

} // namespace

void MonthPrintoutTest::paperHasTheWindowsFills_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("weeks");
    QTest::newRow("May 2025: starts on a Thursday, five weeks") << 2025 << 5 << 5;
    QTest::newRow("February 2026: starts on a Sunday, four weeks") << 2026 << 2 << 4;
    QTest::newRow("August 2026: starts on a Saturday, six weeks") << 2026 << 8 << 6;
}

// Each printed cell in the fill the window gives the same cell: light tints of the red Sundays and the
// aqua Saturdays, and one colour on paper for each of the other fills.
void MonthPrintoutTest::paperHasTheWindowsFills()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, weeks);
    TestProgram program;
    renderMonth(*program.Form1, QString::number(year), QString::number(month));
    const PrintedMonth printed{.page = program.Form1->shownPage(), .errands = {}, .showsRokuyo = false};
    const QImage paper = paperOf(printed);

    const qreal cellWidth = pageWidth / 7.0;
    const qreal cellHeight = (pageHeight - gridTop) / weeks;
    QHash<TColor, QRgb> paperColourOf;
    for (int index = 0; index < weeks * 7; ++index) {
        // The bottom left corner of an errand-less cell holds nothing but its fill.
        const QPoint corner(int((index % 7) * cellWidth + 4), int(gridTop + (index / 7 + 1) * cellHeight - 4));
        const QColor onPaper = paper.pixelColor(corner);
        const TColor inWindow = program.Form1->DayPanels[index]->color();
        if (inWindow == clRed || inWindow == clAqua) {
            // The window's hue, light enough for black text and a printer's ink.
            const QColor designed = inWindow == clRed ? QColor(Qt::red) : QColor(Qt::cyan);
            QCOMPARE(onPaper.hue(), designed.hue());
            QVERIFY2(onPaper.lightness() >= 215 && onPaper != QColor(Qt::white),
                     qPrintable(u"cell %1: %2"_qs.arg(index).arg(onPaper.name())));
        }
        const QRgb seen = paperColourOf.value(inWindow, onPaper.rgb());
        QVERIFY2(seen == onPaper.rgb(), qPrintable(u"cell %1"_qs.arg(index)));
        paperColourOf.insert(inWindow, onPaper.rgb());
    }
    // As many colours on paper as in the window: no two fills printed alike.
    QCOMPARE(QSet<QRgb>(paperColourOf.cbegin(), paperColourOf.cend()).size(), paperColourOf.size());
}

void MonthPrintoutTest::weeksTheMonthNeeds_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("weeks");
    QTest::newRow("February 2026: the 1st a Sunday, 28 days") << 2026 << 2 << 4;
    QTest::newRow("May 2025: the 1st a Thursday") << 2025 << 5 << 5;
    QTest::newRow("February 2024: the 1st a Thursday, 29 days") << 2024 << 2 << 5;
    QTest::newRow("August 2026: the 1st a Saturday, 31 days") << 2026 << 8 << 6;
    QTest::newRow("May 2026: the 1st a Friday, 31 days") << 2026 << 5 << 6;
}

// Only the weeks that hold a day of the month are printed, and they fill the page down to its end: the
// cells' edges, crossed from the weekday row down, are the weekday row's two and one below each week.
void MonthPrintoutTest::weeksTheMonthNeeds()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, weeks);
    const MonthPage page(year, month);
    const QImage paper = paperOf({.page = page, .errands = {}, .showsRokuyo = false}, 20);

    // Down the sheet just inside Wednesday's left edge, where no text is drawn: the fills are long runs
    // of one colour, an edge a line of a pixel or two across them.
    const int x = int(pageWidth * 3 / 7.0) + 2;
    QList<int> edges;
    int runStart = int(gridTop) - 50;
    for (int y = runStart + 1; y <= paper.height(); ++y) {
        if (y < paper.height() && paper.pixel(x, y) == paper.pixel(x, runStart))
            continue;
        if (y - runStart <= 3)
            edges << runStart;
        runStart = y;
    }
    QCOMPARE(edges.size(), weeks + 2);
    QVERIFY2(qAbs(edges.last() - pageHeight) <= 1, qPrintable(QString::number(edges.last())));
}

namespace {

// A page that keeps what is written on it and its size in points, instead of drawing it.
class TextRecorder : public QPaintEngine {
public:
    struct Written {
        QString text;
        qreal points;
    };
    QList<Written> written;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        written.append({item.text(), item.font().pointSizeF()});
    }
    Type type() const override { return User; }
};

// An A4 page in landscape at a printer's 1200 dots per inch.
class RecordedPage : public QPaintDevice {
public:
    TextRecorder recorder;
    QPaintEngine *paintEngine() const override { return const_cast<TextRecorder *>(&recorder); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 297 * 1200 * 10 / 254;
        case PdmHeight:
            return 210 * 1200 * 10 / 254;
        case PdmWidthMM:
            return 297;
        case PdmHeightMM:
            return 210;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1200;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

} // namespace

// An errand is printed in type of 8 points or more, large enough to read on a calendar pinned up.
void MonthPrintoutTest::errandsInReadableType()
{
    PrintedMonth month{.page = MonthPage(2025, 5), .errands = QStringList(31), .showsRokuyo = true};
    month.errands[6] = u"歯医者 15時\r\n買い物"_qs;
    month.errands[20] = u"会議"_qs;
    RecordedPage page;
    QPainter painter(&page);
    drawMonthPage(painter, QRectF(0, 0, page.width(), page.height()), month);
    painter.end();

    // What is written in type of 8 points or more, and in smaller type, in the order it is written.
    QString large;
    QString small;
    for (const TextRecorder::Written &written : std::as_const(page.recorder.written))
        (written.points >= 8 ? large : small) += written.text;
    for (const QString &errand : {u"歯医者 15時"_qs, u"買い物"_qs, u"会議"_qs})
        QVERIFY2(large.contains(errand), qPrintable(errand + u" in:\n"_qs + large));
    for (const QString &part : {u"歯医者"_qs, u"買い物"_qs, u"会議"_qs})
        QVERIFY2(!small.contains(part), qPrintable(part + u" in:\n"_qs + small));
}

QTEST_MAIN(MonthPrintoutTest)
#include "tst_month_printout.moc"
