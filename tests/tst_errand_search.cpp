/*
 * Drives the month window's search through its own widgets and checks which of the 42 day cells
 * turn yellow, what they announce and how they get their colours back. The init method opens the
 * window on 16 December 2026 and records the colours before any search, and those are what a reset
 * is measured against. Most tests then seed the errand file, type and click through one helper,
 * and compare the yellow cells' indexes with the days expected. The text match underneath is
 * tested by itself from a table, without reading a cell.
 */
#include "day_editor/unit2.h"
#include "errand_fixture.h"
#include "month_view/errand_match.h"
#include "window_fixture.h"

#include <QPlainTextEdit>
#include <QTest>

// December 2026 starts on a Tuesday: day d sits at index d + 1; the 20th is a Sunday (index 21)
// and the 5th a Saturday (index 6).
class ErrandSearchTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textMatch_data();
    void textMatch();
    void matchingDaysTurnYellow();
    void matchesAreAnnounced();
    void emptySearchOnlyResets();
    void shiftJisFileMatchesWholeCharacters();
    void searchUsesTheGridNotTheFields();
    void searchUsesTagsKeptByFailedRendering();
    void badFieldsChangeNoColour();
    void impossibleMonthRemovesHighlight();
    void findsWhatWasJustSaved();
    void findsErrandsOfYearsBelow1000();
    void resetRestoresFreshColours();

private:
    void search(const QString &text);
    QList<int> yellowIndexes() const;
    void verifyFreshColours() const;

    // Filled by init before a search has run, so it must be taken again for each test; a cell's
    // own entry is what verifyFreshColours expects back.
    std::array<TColor, 42> freshColours{};
};

void ErrandSearchTest::init()
{
    // The date is fixed so that the cell indexes written in the tests hold whatever day the tests
    // are run on.
    start(QDate(2026, 12, 16));
    for (int i = 0; i < 42; ++i)
        freshColours[i] = mainWindow->DayPanels[i]->color();
}

void ErrandSearchTest::cleanup()
{
    stop();
}

// Types and clicks as a user does, so the window's own handling of the year and month fields,
// message boxes included, is part of what is tested.
void ErrandSearchTest::search(const QString &text)
{
    mainWindow->edtSearch->setText(text);
    mainWindow->Button3->click();
}

// The indexes come in ascending order whatever order the file has its sections in, so expected
// lists must be sorted.
QList<int> ErrandSearchTest::yellowIndexes() const
{
    QList<int> indexes;
    for (int i = 0; i < 42; ++i)
        if (mainWindow->DayPanels[i]->color() == clYellow)
            indexes << i;
    return indexes;
}

void ErrandSearchTest::verifyFreshColours() const
{
    // A mismatch ends this helper and marks the test failed, but the calling test runs on; that is
    // why callers use it as a last step or before an independent one.
    for (int i = 0; i < 42; ++i)
        QCOMPARE(mainWindow->DayPanels[i]->color(), freshColours[i]);
}

void ErrandSearchTest::textMatch_data()
{
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("matches");

    QTest::newRow("middle of Japanese") << u"明日は歯医者の予約"_qs << u"歯医者"_qs << true;
    QTest::newRow("letter case must match") << u"ABC"_qs << u"abc"_qs << false;
    QTest::newRow("same case") << u"xabcx"_qs << u"abc"_qs << true;
    QTest::newRow("empty search") << u"abc"_qs << QString() << false;
    QTest::newRow("empty errand") << QString() << u"a"_qs << false;
    QTest::newRow("whole text") << u"用事"_qs << u"用事"_qs << true;
    QTest::newRow("longer than errand") << u"用"_qs << u"用事"_qs << false;
    // Both emoji begin with the same UTF-16 unit, D83C, so a comparison that stopped after one
    // unit would match here.
    QTest::newRow("emoji is not another emoji") << u"🍣"_qs << u"🍺"_qs << false;
    QTest::newRow("emoji found") << u"夕飯🍣"_qs << u"🍣"_qs << true;
    QTest::newRow("lone surrogate is not half an emoji") << u"🍣"_qs << QString(QChar(0xD83C)) << false;
    // In Shift_JIS the second byte of 表 is 5C, the backslash; a search over bytes would find it,
    // one over characters must not.
    QTest::newRow("backslash is not in a kanji") << u"表示"_qs << u"\\"_qs << false;
}

void ErrandSearchTest::textMatch()
{
    QFETCH(QString, errand);
    QFETCH(QString, searchText);
    QFETCH(bool, matches);
    QCOMPARE(errandContains(errand, searchText), matches);
}

void ErrandSearchTest::matchingDaysTurnYellow()
{
    errandFile->seed("[20261203]\nYouzi=牛乳を買う\n[20261220]\nYouzi=パンと牛乳\n"
                       "[20261205]\nYouzi=牛\n[20261216]\nYouzi=ABC\n");
    search(u"牛乳"_qs);
    QVERIFY(boxes->boxes.isEmpty());
    // By index = day + 1, the 3rd is 4 and the 20th is 21. The 5th has 牛 alone and stays out.
    QCOMPARE(yellowIndexes(), QList<int>({4, 21}));

    // Each search starts from the fresh colours; letter case must match.
    search(u"abc"_qs);
    QCOMPARE(yellowIndexes(), QList<int>());
    verifyFreshColours();
    search(u"ABC"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({17}));
}

void ErrandSearchTest::matchesAreAnnounced()
{
    errandFile->seed("[20261203]\nYouzi=牛乳を買う\n");
    // Clicked after the seed, since the window was opened before the errand was in the file.
    mainWindow->Button5->click();
    search(u"牛乳"_qs);
    // A screen reader hears the match, not only the eye sees the yellow.
    QCOMPARE(mainWindow->DayPanels[4]->accessibleDescription(), u"旧暦10月25日 仏滅\n牛乳を買う\n検索に一致"_qs);
    QCOMPARE(mainWindow->DayPanels[5]->accessibleDescription(), u"旧暦10月26日 大安"_qs);
    mainWindow->Button4->click();
    QCOMPARE(mainWindow->DayPanels[4]->accessibleDescription(), u"旧暦10月25日 仏滅\n牛乳を買う"_qs);
}

void ErrandSearchTest::emptySearchOnlyResets()
{
    errandFile->seed("[20261203]\nYouzi=牛乳\n");
    search(u"牛乳"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({4}));
    search(QString());
    QCOMPARE(yellowIndexes(), QList<int>());
    verifyFreshColours();
}

void ErrandSearchTest::shiftJisFileMatchesWholeCharacters()
{
    // A file written on Windows: "ア" is 83 41 and "表" 95 5C in Shift_JIS.
    errandFile->seed("[20261203]\r\nYouzi=\x83\x41\x95\x5C\r\n[20261204]\r\nYouzi=A\\\r\n");
    // The 41 inside ア and the 5C inside 表 are the bytes of "A" and "\". Only the 4th, index 5,
    // really has these characters, so index 4 in either result would mean half a character was
    // matched.
    search(u"A"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({5}));
    search(u"\\"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({5}));
    search(u"ア表"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({4}));
}

void ErrandSearchTest::searchUsesTheGridNotTheFields()
{
    errandFile->seed("[20261203]\nYouzi=会議\n[20270103]\nYouzi=会議\n");
    mainWindow->Button2->click(); // 次月, without rendering
    QCOMPARE(mainWindow->edtmon->text(), u"1"_qs);
    search(u"会議"_qs);
    // The fields now say January 2027, where the 3rd would be index 7. Index 4 shows that the
    // December grid still on the screen was searched.
    QCOMPARE(yellowIndexes(), QList<int>({4}));
}

void ErrandSearchTest::searchUsesTagsKeptByFailedRendering()
{
    errandFile->seed("[20261203]\nYouzi=会議\n");
    // Year 0 makes the rendering fail with a message.
    renderMonth(*mainWindow, u"0"_qs, u"12"_qs);
    QCOMPARE(boxes->texts(), QStringList{u"入力値を見直してください"_qs});
    // Only the field is put right and nothing is rendered, so the search has just the days the
    // cells kept from before.
    mainWindow->edtyear->setText(u"2026"_qs);
    search(u"会議"_qs);
    // The cell lost its caption but kept its day: it turns yellow, everything else is grey.
    QCOMPARE(yellowIndexes(), QList<int>({4}));
    QCOMPARE(mainWindow->DayPanels[4]->caption(), QString());
    QCOMPARE(mainWindow->DayPanels[3]->color(), clMedGray);
}

void ErrandSearchTest::badFieldsChangeNoColour()
{
    errandFile->seed("[20261203]\nYouzi=会議\n");
    search(u"会議"_qs);
    // The blank after 12 makes the field no integer. The search stops with a message before it
    // touches a colour, so the yellow of the search before stays.
    mainWindow->edtmon->setText(u"12 "_qs);
    search(u"会議"_qs);
    QCOMPARE(boxes->texts(), QStringList{u"'12 ' は整数ではありません."_qs});
    QCOMPARE(yellowIndexes(), QList<int>({4}));

    // Full-width digits, as an input method types them, are no bad field.
    boxes->boxes.clear();
    mainWindow->edtyear->setText(u"２０２６"_qs);
    mainWindow->edtmon->setText(u"１２"_qs);
    search(u"会議"_qs);
    QVERIFY(boxes->boxes.isEmpty());
    QCOMPARE(yellowIndexes(), QList<int>({4}));
}

void ErrandSearchTest::impossibleMonthRemovesHighlight()
{
    errandFile->seed("[20261203]\nYouzi=会議\n");
    search(u"会議"_qs);
    // 13 is an integer but makes no date. Unlike a field that is no integer, this takes the old
    // highlight away before the message.
    mainWindow->edtmon->setText(u"13"_qs);
    search(u"会議"_qs);
    QCOMPARE(boxes->texts(), QStringList{u"'2026/13/1' は日付または時刻ではありません."_qs});
    QCOMPARE(yellowIndexes(), QList<int>());
    verifyFreshColours();
}

void ErrandSearchTest::findsWhatWasJustSaved()
{
    mainWindow->PanelTitleClick(mainWindow->DayPanels[9]); // the 8th
    Form2->Memo->setPlainText(u"年末の大掃除\nBR済み"_qs);
    Form2->Button2->click();
    // Nothing is rendered between the save and this search, so the match must come from what the
    // file has now.
    search(u"大掃除"_qs);
    QCOMPARE(yellowIndexes(), QList<int>({9}));
}

void ErrandSearchTest::findsErrandsOfYearsBelow1000()
{
    renderMonth(*mainWindow, u"0999"_qs, u"5"_qs);
    Panel *third = nullptr;
    // The index rule for December 2026 does not hold for May 999, so the cell is found by its
    // caption. Were there several, the last would be kept.
    for (Panel *cell : mainWindow->DayPanels)
        if (cell->caption() == u"3"_qs)
            third = cell;
    QVERIFY(third);
    mainWindow->PanelTitleClick(third);
    QCOMPARE(Form2->dayHint(), u"09990503"_qs);
    Form2->Memo->setPlainText(u"千年前の用事"_qs);
    Form2->Button2->click();
    search(u"千年前"_qs);
    QCOMPARE(boxes->boxes.size(), 0);
    // Turns the cell's pointer back into its index, the form yellowIndexes answers in.
    const int thirdIndex = int(std::find(mainWindow->DayPanels.begin(), mainWindow->DayPanels.end(), third) - mainWindow->DayPanels.begin());
    QCOMPARE(yellowIndexes(), QList<int>({thirdIndex}));
}

void ErrandSearchTest::resetRestoresFreshColours()
{
    errandFile->seed("[20261220]\nYouzi=会議\n[20261205]\nYouzi=会議\n");
    search(u"会議"_qs);
    // Ascending by cell, although the file has the 20th before the 5th.
    QCOMPARE(yellowIndexes(), QList<int>({6, 21}));
    mainWindow->Button4->click();
    QCOMPARE(yellowIndexes(), QList<int>());
    verifyFreshColours();
}

// The window's widgets need a full application object, which the guiless main does not make.
QTEST_MAIN(ErrandSearchTest)
#include "tst_errand_search.moc"
