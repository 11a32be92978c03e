// The dialog that asks for the calendar server's password, opened as the program opens it (open(), no
// event loop of its own) and answered through its buttons and keys.

#include "sync/server_password_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

// Lets the answered column hold an optional, which keeps an empty password apart from no password
// at all.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestServerPasswordDialog : public QObject {
    Q_OBJECT

private slots:
    void showsWhoseAndWhere();
    void answer_data();
    void answer();
};

void TestServerPasswordDialog::showsWhoseAndWhere()
{
    QWidget owner;
    ServerPasswordDialog *dialog =
        askServerPassword(u"alice"_qs, u"https://cloud.example.org"_qs, &owner, [](std::optional<QString>) {});
    // No event loop has run since the call, so the dialog has to be on screen already when
    // askServerPassword() returns; the answer comes later through the callback.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"カレンダーサーバーのパスワード"_qs);
    const QString question = dialog->findChild<QLabel *>(u"passwordQuestion"_qs)->text();
    QVERIFY2(question.contains(u"alice"_qs) && question.contains(u"https://cloud.example.org"_qs),
             qPrintable(question));
    auto *field = dialog->findChild<QLineEdit *>(u"passwordField"_qs);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->accessibleName(), u"パスワード"_qs);
    QCOMPARE(dialog->findChild<QPushButton *>(u"cancelButton"_qs)->text(), u"キャンセル"_qs);
    // Until it is answered the dialog reports no value, not an empty string.
    QVERIFY(!dialog->password().has_value());
}

void TestServerPasswordDialog::answer_data()
{
    QTest::addColumn<QString>("typed");
    // "ok", "cancel", "enter" or "escape".
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<QString>>("answered");
    QTest::newRow("OK") << u"kamo-nasu 7"_qs << u"ok"_qs << std::optional(u"kamo-nasu 7"_qs);
    QTest::newRow("Enter") << u"パス ワード"_qs << u"enter"_qs << std::optional(u"パス ワード"_qs);
    // OK on an empty field is still an answer: the optional holds an empty string, unlike the rows
    // for キャンセル and Esc, where it holds nothing.
    QTest::newRow("OK with nothing typed") << QString() << u"ok"_qs << std::optional(QString());
    // Something is typed here and in the next row to show that giving up drops it.
    QTest::newRow("キャンセル") << u"kamo-nasu 7"_qs << u"cancel"_qs << std::optional<QString>();
    QTest::newRow("Esc") << u"kamo-nasu 7"_qs << u"escape"_qs << std::optional<QString>();
}

void TestServerPasswordDialog::answer()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(std::optional<QString>, answered);
    QWidget owner;
    owner.show();
    int calls = 0;
    std::optional<QString> given;
    // The QPointer lets the end of the test see the dialog's deletion without touching a dangling
    // pointer.
    QPointer<ServerPasswordDialog> dialog =
        askServerPassword(u"alice"_qs, u"cloud.example.org"_qs, &owner, [&](std::optional<QString> password) {
            ++calls;
            given = password;
        });
    auto *field = dialog->findChild<QLineEdit *>(u"passwordField"_qs);
    // As an input method puts it in: QTest types ASCII only.
    field->insert(typed);
    // Both keys are sent to the field, where the user would be typing, and have to take effect on
    // the dialog from there.
    if (how == u"ok")
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"okButton"_qs), Qt::LeftButton);
    else if (how == u"cancel")
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_qs), Qt::LeftButton);
    else if (how == u"enter")
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::keyClick(field, Qt::Key_Escape);
    // The answer has to arrive during the click or key press itself, and once.
    QCOMPARE(calls, 1);
    // Compares presence as well as text, so an empty password does not pass for a cancelled one.
    QCOMPARE(given, answered);
    // It goes by itself once answered.
    QTRY_VERIFY(dialog.isNull());
}

QTEST_MAIN(TestServerPasswordDialog)
#include "tst_server_password_dialog.moc"
