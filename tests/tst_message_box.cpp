/*
 * Asks one question through the program's own message box and checks what a user would read and
 * which answer comes back. Each data row pairs the details passed in with the text expected on
 * screen. A queued callback reads the open box and clicks a button; the comparisons run once the
 * question returns.
 */
#include "ui_common/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

// The program's own boxes, shown for real and answered by the test as a user would.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void questionShowsItsDetailsAsWritten_data();
    void questionShowsItsDetailsAsWritten();
};

void MessageBoxTest::questionShowsItsDetailsAsWritten_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("shown"); // what the box's label reads

    QTest::newRow("none") << QString() << QString();
    QTest::newRow("lines") << u"保存されている用事：\nB\n\n入力した用事：\nA"_qs
                           << u"保存されている用事：\nB\n\n入力した用事：\nA"_qs;
    // Read as HTML, this would lose its tags and turn `&amp;` into `&`.
    QTest::newRow("markup and runs of spaces") << u"<b>B</b> &amp;\nA  <br>"_qs << u"<b>B</b> &amp;\nA  <br>"_qs;
}

void MessageBoxTest::questionShowsItsDetailsAsWritten()
{
    QFETCH(QString, details);
    QFETCH(QString, shown);

    MessageBoxes boxes;
    QString text, informative;
    QStringList buttons;
    // Queued before the question because askQuestion holds this function until the box is
    // answered; the callback runs inside that wait.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        // As the label renders it: what a user reads.
        QTextDocument rendered;
        rendered.setHtml(box->informativeText());
        informative = box->informativeText().isEmpty() ? QString() : rendered.toRawText();
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            buttons << button->text();
            if (button->text() == u"読み込み"_qs)
                answer = button;
        }
        QVERIFY(answer);
        answer->click();
    });
    const MessageBoxAnswer answer = boxes.askQuestion(
        u"上書きしますか？"_qs, {.yes = u"上書き"_qs, .no = u"読み込み"_qs, .cancel = u"キャンセル"_qs}, details);
    QCOMPARE(answer, MessageBoxAnswer::No);
    QCOMPARE(text, u"上書きしますか？"_qs);
    // The raw text marks breaks with Unicode separators, and keeps no-break spaces distinct from
    // the plain ones expected here.
    QCOMPARE(informative.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n'), shown);
    // Sorting makes the check independent of button order: キ (U+30AD), 上 (U+4E0A), 読 (U+8AAD).
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"キャンセル"_qs, u"上書き"_qs, u"読み込み"_qs}));
}

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
