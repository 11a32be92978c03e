#include "day_editor/countdown.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/unit2.h"
#include "ui_common/attention.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// askForAttention with its alert, its notification and the message box written to one log, so that
// the order of what the user gets shows. Whether the user is elsewhere is set by each case: the
// offscreen platform activates every window it shows. A case where a program window is active keeps
// the real check.
class AttentionTest : public WindowTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void asksOnlyWhileTheUserIsElsewhere_data();
    void asksOnlyWhileTheUserIsElsewhere();
    void countdownAsksBeforeItsBox();

private:
    void recordChannels(bool userElsewhere);

    QStringList log;
    TForm2 *editor = nullptr;
};

void AttentionTest::init()
{
    log.clear();
    start();
    boxes->onBox = [this](const RecordedBox &box) { log << u"box "_qs + box.text; };
    mainWindow->show();
    editor = Form2;
}

void AttentionTest::cleanup()
{
    stop();
    editor = nullptr;
}

void AttentionTest::recordChannels(bool userElsewhere)
{
    ReplaceableAttention &attention = program->attention;
    if (userElsewhere)
        attention.programIsActiveChannel = [] { return false; };
    attention.alertChannel = [this](QWidget *window) { log << u"alert "_qs + window->objectName(); };
    attention.notifyChannel = [this](const QString &summary, const QString &body) {
        log << u"notify "_qs + summary + u" / "_qs + body;
    };
}

void AttentionTest::asksOnlyWhileTheUserIsElsewhere_data()
{
    QTest::addColumn<bool>("editorOpen");
    QTest::addColumn<QString>("activeWindow"); // empty: the user works in another program
    QTest::addColumn<QStringList>("expected");

    const QString notification = u"notify 時間です / 2026/12/16"_qs;
    QTest::newRow("editor open, user elsewhere") << true << QString() << QStringList{u"alert Form2"_qs, notification};
    // The closed editor cannot ask; the main window, which owns it and has the taskbar entry, asks instead.
    QTest::newRow("editor closed, user elsewhere")
        << false << QString() << QStringList{u"alert Form1"_qs, notification};
    QTest::newRow("editor active") << true << u"Form2"_qs << QStringList();
    QTest::newRow("main window active, editor open") << true << u"Form1"_qs << QStringList();
    QTest::newRow("main window active, editor closed") << false << u"Form1"_qs << QStringList();
}

void AttentionTest::asksOnlyWhileTheUserIsElsewhere()
{
    QFETCH(bool, editorOpen);
    QFETCH(QString, activeWindow);
    QFETCH(QStringList, expected);

    if (editorOpen)
        editor->showDay(u"2026/12/16"_qs, u"20261216"_qs);
    const bool userElsewhere = activeWindow.isEmpty();
    if (!userElsewhere) {
        QWidget *window = activeWindow == editor->objectName() ? static_cast<QWidget *>(editor) : mainWindow;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    recordChannels(userElsewhere);

    program->attention.askForAttention(editor, u"時間です"_qs, u"2026/12/16"_qs);
    QCOMPARE(log, expected);
}

void AttentionTest::countdownAsksBeforeItsBox()
{
    recordChannels(true);
    editor->showDay(u"2026/12/16"_qs, u"20261216"_qs);
    editor->edtTime->setText(u"1"_qs);
    editor->btnTime->click();

    program->countdownClock.now = 59'000;
    editor->TTimeTimer();
    QVERIFY(log.isEmpty());

    // The box is modal: whatever draws the user to it has to happen before it opens.
    program->countdownClock.now = 60'000;
    editor->TTimeTimer();
    QCOMPARE(log, (QStringList{u"alert Form2"_qs, u"notify 時間です / 2026/12/16"_qs, u"box 時間です"_qs}));
}

QTEST_MAIN(AttentionTest)
#include "tst_attention.moc"
