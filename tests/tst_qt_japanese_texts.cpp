/*
 * Installs Qt's Japanese texts on the running application and checks that menus and buttons
 * captioned by Qt itself then show Japanese words. initTestCase does the installation once, before
 * a test builds its widgets; if it fails, QTest runs none of the tests. Each data row then builds
 * fresh widgets and looks for one expected word in their captions.
 */
#include "ui_common/qt_japanese_texts.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// Qt's own texts in Japanese on a machine whose locale is not (CTest runs this with LANG=C).
class QtJapaneseTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editMenus_data();
    void editMenus();
    void standardButtons_data();
    void standardButtons();
};

namespace {

// Separators are left out, so a failing editMenus prints only captions the user could read.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

void QtJapaneseTextsTest::initTestCase()
{
    // Under a Japanese system locale the words below would not prove that the installation works
    // without the locale's help.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    QVERIFY2(installQtJapaneseTexts(*QCoreApplication::instance()),
             "Qt's Japanese translation is missing (Debian: qt6-translations-l10n, installed by scripts/install-deps)");
}

void QtJapaneseTextsTest::editMenus_data()
{
    QTest::addColumn<bool>("plainTextEdit");
    QTest::addColumn<QString>("word");
    QTest::newRow("edit field: copy") << false << u"コピー"_qs;
    QTest::newRow("edit field: paste") << false << u"貼り付け"_qs;
    QTest::newRow("edit field: select all") << false << u"すべてを選択"_qs;
    QTest::newRow("errand's text: copy") << true << u"コピー"_qs;
    QTest::newRow("errand's text: paste") << true << u"貼り付け"_qs;
}

// The context menu Qt builds for an edit field and for a text box, as the user opens it.
void QtJapaneseTextsTest::editMenus()
{
    QFETCH(bool, plainTextEdit);
    QFETCH(QString, word);
    QLineEdit field;
    QPlainTextEdit text;
    // The caller owns the menu Qt returns. Declared after both widgets, it is destroyed before
    // them, while the widget its actions work on still exists.
    const std::unique_ptr<QMenu> menu(plainTextEdit ? text.createStandardContextMenu()
                                                    : field.createStandardContextMenu());
    const QStringList texts = actionTexts(*menu);
    // A caption may carry a mnemonic or a shortcut beside the word, so a partial match is enough.
    QVERIFY2(!texts.filter(word).isEmpty(), qPrintable(texts.join(u" | "_qs)));
}

void QtJapaneseTextsTest::standardButtons_data()
{
    // The button travels as an int, which QFETCH must name too; standardButtons casts it back.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("word");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << u"キャンセル"_qs;
    QTest::newRow("Close") << int(QDialogButtonBox::Close) << u"閉じる"_qs;
}

// The buttons Qt captions itself, as in the print dialog.
void QtJapaneseTextsTest::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, word);
    const auto standardButton = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(standardButton);
    const QPushButton *shown = box.button(standardButton);
    QVERIFY(shown);
    QVERIFY2(shown->text().contains(word), qPrintable(shown->text()));
}

QTEST_MAIN(QtJapaneseTextsTest)
#include "tst_qt_japanese_texts.moc"
