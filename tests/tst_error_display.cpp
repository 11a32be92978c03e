/*
 * Checks the text shown when a handler fails, along two routes. Each refusal row builds a
 * SaveRefusal, throws its message as an AppError inside runGuarded and reads what the
 * MessageBoxRecorder received, so the wording and the guard are tested together. The sentence rows
 * call errorDisplayText directly, which pins the rule for the closing "." apart from saving. Each
 * _data method fills the table that the method of the same name fetches from, column by column.
 */
#include "errand_file/save_refusal.h"
#include "foundation/app_error.h"
#include "message_box_recorder.h"
#include "ui_common/handler_guard.h"

#include <QTest>

// What the default error display shows: every refused save's message, thrown by a handler and shown
// by the guard, ends its last sentence once.
class ErrorDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void refusedSaves_data();
    void refusedSaves();
    void sentenceEnds_data();
    void sentenceEnds();
};

void ErrorDisplayTest::refusedSaves_data()
{
    using Reason = SaveRefusal::Reason;
    QTest::addColumn<SaveRefusal::Reason>("reason");
    QTest::addColumn<QString>("reasonLine");

    QTest::newRow("no folder permission") << Reason::NoFolderPermission << u"フォルダーに書き込む権限がありません."_qs;
    QTest::newRow("unreadable folder") << Reason::UnreadableFolder << u"フォルダーを読み取る権限がありません."_qs;
    QTest::newRow("read-only file") << Reason::ReadOnlyFile << u"ファイルが読み取り専用です."_qs;
    QTest::newRow("disk full") << Reason::DiskFull << u"ディスクがいっぱいです."_qs;
    QTest::newRow("missing folder") << Reason::MissingFolder << u"ファイルを置くフォルダーがありません."_qs;
    QTest::newRow("read-only file system") << Reason::ReadOnlyFileSystem << u"ファイルシステムが読み取り専用です."_qs;
    QTest::newRow("not a file") << Reason::NotAFile
                                << u"同じ名前のフォルダーか、通常のファイルでないものがあります."_qs;
    QTest::newRow("link loop") << Reason::LinkLoop << u"通常のファイルでなく、循環するシンボリックリンクがあります."_qs;
    QTest::newRow("too large") << Reason::TooLarge << u"ファイルが 1 GiB を超えています."_qs;
    QTest::newRow("result too large") << Reason::ResultTooLarge << u"保存するとファイルが上限の 1 GiB を超えます."_qs;
    QTest::newRow("unreadable") << Reason::Unreadable << u"ファイルを読み取れません."_qs;
    QTest::newRow("kept changing") << Reason::KeptChanging
                                   << u"保存の間にほかのプログラムがファイルを書き換え続けました."_qs;
    // Its sentence ends already: no "." after its "。".
    QTest::newRow("in use") << Reason::InUse << u"ほかのプログラムがこのファイルを使っています。"_qs;
    QTest::newRow("other failure") << Reason::OtherFailure << u"システムが書き込みを拒みました."_qs;
}

void ErrorDisplayTest::refusedSaves()
{
    QFETCH(SaveRefusal::Reason, reason);
    QFETCH(QString, reasonLine);
    const QString path = u"/home/u/opt/hibinowa/hibinowa.INI"_qs;

    MessageBoxRecorder boxes;
    // The guard returns false because the handler threw. It has to catch the exception itself: one
    // that escaped would end the test here.
    QVERIFY(!runGuarded(boxes, [&] { throw AppError(SaveRefusal(reason).messageFor(path)); }));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Error);
    // Two lines are expected: the path with a fixed sentence, which has its own "." before the
    // line break, then the reason, whose end is what the rows vary.
    QCOMPARE(boxes.boxes[0].text, path + u" に書き込めません.\n"_qs + reasonLine);
}

void ErrorDisplayTest::sentenceEnds_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Japanese without an end") << u"'abc' は整数ではありません"_qs << u"'abc' は整数ではありません."_qs;
    QTest::newRow("ended with 。") << u"使っています。"_qs << u"使っています。"_qs;
    QTest::newRow("ended with .") << u"Access denied."_qs << u"Access denied."_qs;
    QTest::newRow("ended with !") << u"Error!"_qs << u"Error!"_qs;
    // An empty message stays empty instead of becoming a lone ".". QString compares null and empty
    // as equal, so either result passes.
    QTest::newRow("empty") << QString() << QString();
}

void ErrorDisplayTest::sentenceEnds()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorDisplayText(message), shown);
}

// No GUI application is needed, since the boxes are recorded and not shown.
QTEST_GUILESS_MAIN(ErrorDisplayTest)
#include "tst_error_display.moc"
