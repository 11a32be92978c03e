// The merge window of a synced folder's conflict copies, driven through its widgets: what it shows,
// each choice and 統合する (the file's bytes after it), あとで, copies one after another, a copy that
// adds nothing, and a copy that appears while the program runs.

#include "errand_file/errand_store.h"
#include "fixed_clock.h"
#include "message_box_recorder.h"
#include "sync/conflict_copy_merging.h"
#include "sync/conflict_copy_window.h"
#include "sync/errand_file_watcher.h"
#include "test_files.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

QByteArray fixture(const QString &name)
{
    return testData(QStringLiteral("conflict_copies/") + name);
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

const QString copyName = QStringLiteral("hibinowa (conflicted copy 2026-12-15 101112).INI");
const QString secondCopyName = QStringLiteral("hibinowa.sync-conflict-20261215-101112-ABCDEFG.INI");

// The program's side of it: an owner window, recorded boxes, a clock at 2026-12-15 13:04:05, the
// errand file and a conflict copy (UTF-8, one day to add and 20261203 differing) in a folder.
struct Program {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("hibinowa.INI"));
    QString copy = dir.filePath(copyName);
    QWidget owner;
    MessageBoxRecorder boxes;
    FixedClock clock{QDate(2026, 12, 15), QTime(13, 4, 5)};
    std::unique_ptr<ConflictCopyMerging> merging;

    Program()
    {
        saveBytes(file, fixture(QStringLiteral("utf8.ini")));
        saveBytes(copy, fixture(QStringLiteral("utf8.copy.ini")));
    }
    // Starts the merging as main() does: the copies there now. The copies are read and planned on a
    // thread of their own; the test waits for what comes of it.
    void start()
    {
        merging = std::make_unique<ConflictCopyMerging>(QFile::encodeName(file), owner, boxes, clock);
        merging->check();
        merging->waitUntilSettled();
    }
    // Clicks `name` in the merge window, then waits for the merge or the look at the copies it starts.
    void click(const QString &name)
    {
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
        merging->waitUntilSettled();
    }
    // The rows of a list of the window, each with its cells on lines of their own (whole, as the
    // tooltips give them, where the cell shows only a first line).
    QStringList rows(const QString &list) const
    {
        const QAbstractItemModel *model = find<QAbstractItemView>(list)->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                cells << (cell.data(Qt::ToolTipRole).isValid() ? cell.data(Qt::ToolTipRole) : cell.data()).toString();
            }
            rows << cells.join(u'\n');
        }
        return rows;
    }
    QStringList addedDays() const { return rows(u"addedDays"_qs); }
    QStringList conflictDays() const { return rows(u"conflictDays"_qs); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // A control of the merge window. The side-by-side view shows one day: "here_20261203" is the
    // control "here" with the day 20261203 shown.
    template <typename Widget> Widget *find(QString name) const
    {
        if (merging->window() && name.contains(u'_')) {
            merging->window()->showDay(name.section(u'_', 1));
            name = name.section(u'_', 0, 0);
        }
        Widget *widget = merging->window() ? merging->window()->findChild<Widget *>(name) : nullptr;
        if (!widget)
            qFatal("no %s in the merge window", qPrintable(name));
        return widget;
    }
};

} // namespace

class TestConflictMergeWindow : public QObject {
    Q_OBJECT

private slots:
    void showsTheDaysSideBySide();
    void mergeWithEachChoice_data();
    void mergeWithEachChoice();
    void choicesByTheKeyboard_data();
    void choicesByTheKeyboard();
    void laterChangesNothing_data();
    void laterChangesNothing();
    void copiesOneAfterAnother();
    void copyAddingOnlyDaysIsShown();
    void copyAddingNothingIsPutAsideWithoutAWindow();
    void copyAppearingWhileRunning();
    void fileChangedWhileTheWindowIsOpen();
    void refusedSaveKeepsTheWindowAndTheCopy();
    void laterPutsOffEveryCopy();
    void copyAboveTheSizeLimitIsLeftAlone();
    void oneChoiceForTheSelectedDays_data();
    void oneChoiceForTheSelectedDays();
    void copiesAreReadAwayFromTheWindowsThread();
};

void TestConflictMergeWindow::showsTheDaysSideBySide()
{
    Program program;
    program.start();
    ConflictCopyWindow *window = program.merging->window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // A window of its own that stays above the main window.
    QCOMPARE(window->parentWidget(), &program.owner);
    QVERIFY(window->isWindow());
    QVERIFY(program.find<QLabel>(u"intro"_qs)->text().contains(copyName));

    auto *here = program.find<QPlainTextEdit>(u"here_20261203"_qs);
    auto *copy = program.find<QPlainTextEdit>(u"copy_20261203"_qs);
    QCOMPARE(here->toPlainText(), u"こちらの歯医者"_qs);
    QCOMPARE(copy->toPlainText(), u"コピーの眼科"_qs);
    QVERIFY(here->isReadOnly() && copy->isReadOnly());
    QCOMPARE(here->accessibleName(), u"2026年12月3日(木) この ファイル の用事"_qs);
    QCOMPARE(copy->accessibleName(), u"2026年12月3日(木) コピー の用事"_qs);
    QCOMPARE(program.find<QGroupBox>(u"conflictDay_20261203"_qs)->title(), u"2026年12月3日(木)"_qs);
    QCOMPARE(program.addedDays(), QStringList{u"2026年12月4日(金)\nコピーだけ"_qs});
    // The days equal in both, or only in the file, are not listed.
    QCOMPARE(program.conflictDays(), QStringList{u"2026年12月3日(木)\nこちらの歯医者\nコピーの眼科\nこちらを残す"_qs});

    const std::pair<QString, QString> choices[] = {
        {u"keepThis_20261203"_qs, u"2026年12月3日(木) こちらを残す"_qs},
        {u"takeCopy_20261203"_qs, u"2026年12月3日(木) コピーを採る"_qs},
        {u"keepBoth_20261203"_qs, u"2026年12月3日(木) 両方を残す"_qs},
    };
    for (const auto &[name, accessibleName] : choices) {
        auto *button = program.find<QRadioButton>(name);
        QCOMPARE(button->accessibleName(), accessibleName);
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }
    QVERIFY(program.find<QRadioButton>(u"keepThis_20261203"_qs)->isChecked());
}

void TestConflictMergeWindow::mergeWithEachChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::newRow("こちらを残す") << u"keepThis_20261203"_qs << u"utf8.keep_this.ini"_qs;
    QTest::newRow("コピーを採る") << u"takeCopy_20261203"_qs << u"utf8.take_copy.ini"_qs;
    QTest::newRow("両方を残す") << u"keepBoth_20261203"_qs << u"utf8.keep_both.ini"_qs;
    QTest::newRow("コピーを採る, then こちらを残す again")
        << u"takeCopy_20261203 keepThis_20261203"_qs << u"utf8.keep_this.ini"_qs;
}

void TestConflictMergeWindow::mergeWithEachChoice()
{
    QFETCH(QString, button);
    QFETCH(QString, after);
    Program program;
    program.start();
    QSignalSpy merged(program.merging.get(), &ConflictCopyMerging::merged);
    for (const QString &name : button.split(u' '))
        program.click(name);
    program.click(u"mergeButton"_qs);

    QCOMPARE(fileBytes(program.file), fixture(after));
    const QString mergedName = copyName + u".merged-20261215-130405"_qs;
    QCOMPARE(program.entries(), sorted({QStringLiteral("hibinowa.INI"), mergedName}));
    QCOMPARE(fileBytes(program.dir.filePath(mergedName)), fixture(QStringLiteral("utf8.copy.ini")));
    QCOMPARE(merged.size(), 1);
    QVERIFY(!program.merging->window());
    QVERIFY(program.boxes.boxes.isEmpty());
}

// The arrow keys move among a day's three choices and choose; Enter is 統合する.
void TestConflictMergeWindow::choicesByTheKeyboard_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("after");
    QTest::newRow("→: コピーを採る") << QList<int>{Qt::Key_Right} << u"utf8.take_copy.ini"_qs;
    QTest::newRow("→ →: 両方を残す") << QList<int>{Qt::Key_Right, Qt::Key_Right} << u"utf8.keep_both.ini"_qs;
    QTest::newRow("↓ ↑: こちらを残す") << QList<int>{Qt::Key_Down, Qt::Key_Up} << u"utf8.keep_this.ini"_qs;
    QTest::newRow("none") << QList<int>{} << u"utf8.keep_this.ini"_qs;
}

void TestConflictMergeWindow::choicesByTheKeyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, after);
    Program program;
    program.start();
    program.merging->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(program.merging->window()));
    program.find<QRadioButton>(u"keepThis_20261203"_qs)->setFocus();
    QCOMPARE(QApplication::focusWidget(), program.find<QRadioButton>(u"keepThis_20261203"_qs));
    for (const int key : keys)
        QTest::keyClick(program.merging->window()->focusWidget(), Qt::Key(key));
    QTest::keyClick(program.merging->window(), Qt::Key_Return);
    program.merging->waitUntilSettled();
    QVERIFY(!program.merging->window());
    QCOMPARE(fileBytes(program.file), fixture(after));
}

void TestConflictMergeWindow::laterChangesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("あとで") << false;
    QTest::newRow("Esc") << true;
}

// あとで leaves every file as it is, also after a choice was made; the copy does not come again while
// the program runs, and comes again at the next start.
void TestConflictMergeWindow::laterChangesNothing()
{
    QFETCH(bool, byEscape);
    Program program;
    program.start();
    QSignalSpy merged(program.merging.get(), &ConflictCopyMerging::merged);
    program.click(u"takeCopy_20261203"_qs);
    if (byEscape)
        QTest::keyClick(program.merging->window(), Qt::Key_Escape);
    else
        program.click(u"laterButton"_qs);

    QVERIFY(!program.merging->window());
    QCOMPARE(fileBytes(program.file), fixture(QStringLiteral("utf8.ini")));
    QCOMPARE(fileBytes(program.copy), fixture(QStringLiteral("utf8.copy.ini")));
    QCOMPARE(program.entries(), sorted({QStringLiteral("hibinowa.INI"), copyName}));
    QCOMPARE(merged.size(), 0);
    program.merging->check();
    program.merging->waitUntilSettled();
    QVERIFY(!program.merging->window());

    program.start();
    QVERIFY(program.merging->window());
    QCOMPARE(program.merging->window()->plan().copyName, copyName);
}

void TestConflictMergeWindow::copiesOneAfterAnother()
{
    Program program;
    saveBytes(program.dir.filePath(secondCopyName),
              "[20261203]\r\nYouzi=二つ目の文\r\n[20261205]\r\nYouzi=二つ目だけ\r\n");
    program.start();
    QCOMPARE(program.merging->window()->plan().copyName, copyName);
    program.click(u"takeCopy_20261203"_qs);
    program.click(u"mergeButton"_qs);

    // The second is planned against the file as the first merge left it.
    QVERIFY(program.merging->window());
    QCOMPARE(program.merging->window()->plan().copyName, secondCopyName);
    QCOMPARE(program.find<QPlainTextEdit>(u"here_20261203"_qs)->toPlainText(), u"コピーの眼科"_qs);
    program.click(u"keepBoth_20261203"_qs);
    program.click(u"mergeButton"_qs);

    QVERIFY(!program.merging->window());
    const ErrandStore file(program.file);
    QCOMPARE(file.errandOf(u"20261203"_qs), u"コピーの眼科\r\n\r\n二つ目の文"_qs);
    QCOMPARE(file.errandOf(u"20261204"_qs), u"コピーだけ"_qs);
    QCOMPARE(file.errandOf(u"20261205"_qs), u"二つ目だけ"_qs);
    QCOMPARE(program.entries(),
             sorted({QStringLiteral("hibinowa (conflicted copy 2026-12-15 101112).INI.merged-20261215-130405"),
                     QStringLiteral("hibinowa.INI"), secondCopyName + u".merged-20261215-130405"_qs}));
}

// Days only in the copy are still shown before they go into the file: nothing is written without 統合する.
void TestConflictMergeWindow::copyAddingOnlyDaysIsShown()
{
    Program program;
    saveBytes(program.copy, "[20261204]\r\nYouzi=コピーだけ\r\n");
    program.start();
    QVERIFY(program.merging->window());
    QVERIFY(program.merging->window()->findChildren<QRadioButton *>().isEmpty());
    QCOMPARE(program.addedDays(), QStringList{u"2026年12月4日(金)\nコピーだけ"_qs});
    QCOMPARE(fileBytes(program.file), fixture(QStringLiteral("utf8.ini")));
    program.click(u"mergeButton"_qs);
    QCOMPARE(fileBytes(program.file), fixture(QStringLiteral("utf8.keep_this.ini")));
}

void TestConflictMergeWindow::copyAddingNothingIsPutAsideWithoutAWindow()
{
    Program program;
    saveBytes(program.copy, "[20261201]\r\nYouzi=同じ用事\r\n[20261209]\r\nYouzi=\r\n");
    program.start();
    QVERIFY(!program.merging->window());
    QCOMPARE(fileBytes(program.file), fixture(QStringLiteral("utf8.ini")));
    QCOMPARE(program.entries(), sorted({copyName + u".merged-20261215-130405"_qs, QStringLiteral("hibinowa.INI")}));
    QVERIFY(program.boxes.boxes.isEmpty());
}

void TestConflictMergeWindow::copyAppearingWhileRunning()
{
    Program program;
    QFile::remove(program.copy);
    program.start();
    ErrandFileWatcher watcher(program.file);
    program.merging->watchFolder(watcher);
    QVERIFY(!program.merging->window());
    saveBytes(program.copy, fixture(QStringLiteral("utf8.copy.ini")));
    QTRY_VERIFY_WITH_TIMEOUT(program.merging->window(), 10'000);
    QCOMPARE(program.merging->window()->plan().copyName, copyName);
}

// Another save between the window's opening and 統合する: nothing is merged on texts the user never
// saw; the user is told and the copy is shown again as it now plans.
void TestConflictMergeWindow::fileChangedWhileTheWindowIsOpen()
{
    Program program;
    program.start();
    program.click(u"takeCopy_20261203"_qs);
    ErrandStore(program.file).save(u"20261203"_qs, u"その間に書いた"_qs);
    const QByteArray changed = fileBytes(program.file);
    program.click(u"mergeButton"_qs);

    QCOMPARE(fileBytes(program.file), changed);
    QCOMPARE(program.entries(), sorted({QStringLiteral("hibinowa.INI"), copyName}));
    QCOMPARE(program.boxes.boxes.size(), 1);
    QVERIFY(program.merging->window());
    QCOMPARE(program.find<QPlainTextEdit>(u"here_20261203"_qs)->toPlainText(), u"その間に書いた"_qs);
    QVERIFY(program.find<QRadioButton>(u"keepThis_20261203"_qs)->isChecked());
}

// A save the system refuses (here: a folder stands at the errand file's place) is shown as the error
// display; the window stays with the choices made, and the copy stays where it is.
void TestConflictMergeWindow::refusedSaveKeepsTheWindowAndTheCopy()
{
    Program program;
    QVERIFY(QFile::remove(program.file));
    QVERIFY(QDir().mkdir(program.file));
    program.start();
    QSignalSpy merged(program.merging.get(), &ConflictCopyMerging::merged);
    program.click(u"mergeButton"_qs);

    QCOMPARE(program.boxes.boxes.size(), 1);
    QCOMPARE(program.boxes.boxes[0].kind, MessageBoxKind::Error);
    QVERIFY2(program.boxes.boxes[0].text.startsWith(program.file + u" に書き込めません"_qs),
             qPrintable(program.boxes.boxes[0].text));
    QVERIFY(program.merging->window());
    QCOMPARE(merged.size(), 0);
    QCOMPARE(fileBytes(program.copy), fixture(QStringLiteral("utf8.copy.ini")));
    QCOMPARE(program.entries(), QStringList{copyName});
}

// With several copies, あとで puts off all of them until the next start, not only the one shown.
void TestConflictMergeWindow::laterPutsOffEveryCopy()
{
    Program program;
    saveBytes(program.dir.filePath(secondCopyName), "[20261205]\r\nYouzi=二つ目だけ\r\n");
    program.start();
    QCOMPARE(program.merging->window()->plan().copyName, copyName);
    program.click(u"laterButton"_qs);
    QVERIFY(!program.merging->window());
    QCOMPARE(program.entries(), sorted({QStringLiteral("hibinowa.INI"), copyName, secondCopyName}));

    program.start();
    QVERIFY(program.merging->window());
    QCOMPARE(program.merging->window()->plan().copyName, copyName);
}

// A copy too large to read is never taken for one that adds nothing: it stays under its name, and the
// user is told once.
void TestConflictMergeWindow::copyAboveTheSizeLimitIsLeftAlone()
{
    Program program;
    QVERIFY(QFile::remove(program.copy));
    saveBytes(program.dir.filePath(secondCopyName), "[20261205]\r\nYouzi=二つ目だけ\r\n");
    QVERIFY(QFile::resize(program.dir.filePath(secondCopyName), (qint64(1) << 30) + 1)); // sparse
    program.start();
    QVERIFY(!program.merging->window());
    QCOMPARE(program.boxes.texts(),
             QStringList{program.dir.filePath(secondCopyName) +
                         u" は 1 GiB を超えているため、用事のファイルにまとめられません。コピーはそのまま残します"_qs});
    QCOMPARE(program.entries(), sorted({QStringLiteral("hibinowa.INI"), secondCopyName}));
    QCOMPARE(fileBytes(program.file), fixture(QStringLiteral("utf8.ini")));
    program.merging->check();
    program.merging->waitUntilSettled();
    QCOMPARE(program.boxes.texts().size(), 1);
}

// A copy that differs on many days is chosen for in the list: the choice applies to every selected day,
// and the list says for each what it keeps. Each cell shows the first line of its errand.
void TestConflictMergeWindow::oneChoiceForTheSelectedDays_data()
{
    QTest::addColumn<QList<int>>("selected"); // rows clicked, the first alone, the others with Ctrl; empty: Ctrl+A
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("Ctrl+A, コピーを採る")
        << QList<int>{} << u"takeCopy"_qs << QStringList{u"コピー1"_qs, u"コピー2\r\n二行目"_qs, u"コピー3"_qs};
    QTest::newRow("first and last, 両方を残す")
        << QList<int>{0, 2} << u"keepBoth"_qs
        << QStringList{u"ここ1\r\n\r\nコピー1"_qs, u"ここ2"_qs, u"ここ3\r\n\r\nコピー3"_qs};
    QTest::newRow("the current day only")
        << QList<int>{1} << u"takeCopy"_qs << QStringList{u"ここ1"_qs, u"コピー2\r\n二行目"_qs, u"ここ3"_qs};
}

void TestConflictMergeWindow::oneChoiceForTheSelectedDays()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, choice);
    QFETCH(QStringList, kept);
    Program program;
    saveBytes(program.file, "[20261201]\r\nYouzi=ここ1\r\n[20261202]\r\nYouzi=ここ2\r\n[20261203]\r\nYouzi=ここ3\r\n");
    ErrandStore(program.copy)
        .saveMany({{u"20261201"_qs, u"コピー1"_qs},
                   {u"20261202"_qs, u"コピー2\r\n二行目"_qs},
                   {u"20261203"_qs, u"コピー3"_qs}});
    program.start();
    auto *list = program.find<QAbstractItemView>(u"conflictDays"_qs);
    QCOMPARE(list->model()->index(1, 2).data().toString(), u"コピー2…"_qs);
    list->setFocus();
    if (selected.isEmpty())
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    for (const int row : selected) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          row == selected.first() ? Qt::NoModifier : Qt::ControlModifier, cell.center());
    }
    program.click(choice);
    const QString caption = program.find<QAbstractButton>(choice)->text();
    for (int row = 0; row < 3; ++row) {
        const bool chosen = selected.isEmpty() || selected.contains(row);
        QCOMPARE(list->model()->index(row, 3).data().toString(), chosen ? caption : u"こちらを残す"_qs);
    }
    program.click(u"mergeButton"_qs);
    const ErrandStore file(program.file);
    QCOMPARE((QStringList{file.errandOf(u"20261201"_qs), file.errandOf(u"20261202"_qs), file.errandOf(u"20261203"_qs)}),
             kept);
}

// The copies are read and planned on a thread of their own: check() returns at once, and the window
// comes when the event loop hands it the plan.
void TestConflictMergeWindow::copiesAreReadAwayFromTheWindowsThread()
{
    Program program;
    program.merging = std::make_unique<ConflictCopyMerging>(QFile::encodeName(program.file), program.owner,
                                                            program.boxes, program.clock);
    QSignalSpy settled(program.merging.get(), &ConflictCopyMerging::settled);
    program.merging->check();
    QVERIFY(program.merging->busy());
    QVERIFY(!program.merging->window());
    QVERIFY(settled.wait(10'000));
    QVERIFY(program.merging->window());
    QCOMPARE(program.conflictDays().size(), 1);
}

QTEST_MAIN(TestConflictMergeWindow)
#include "tst_conflict_merge_window.moc"
