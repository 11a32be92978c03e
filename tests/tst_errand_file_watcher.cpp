#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "sync/errand_file_watcher.h"

#include <QDir>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

// Changes under the program are reported once each; the program's own saves are not.
class ErrandFileWatcherTest : public QObject {
    Q_OBJECT
private slots:
    void anotherCopysSaveIsReported_data();
    void anotherCopysSaveIsReported();
    void ownSaveIsNotReported();
    void aFileThatAppearsIsWatched();
    void folderWhoseNameIsNotUtf8();
    void changeIsReportedWhileOtherFilesChange_data();
    void changeIsReportedWhileOtherFilesChange();
    void folderChangesAreReportedWhileTheyGoOn();
    void folderReplacedByAnotherOfTheSameName_data();
    void folderReplacedByAnotherOfTheSameName();
    void linkedFileIsFollowed_data();
    void linkedFileIsFollowed();
};

namespace {

// Another program's save: a temporary file renamed over the errand file, as this program and sync
// tools save; or a plain rewrite in place.
void saveElsewhere(const QString &path, const QByteArray &bytes, bool byRename)
{
    if (byRename) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        QVERIFY(file.commit());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
}

// Another file in the folder changed every 50 ms while it lives, as a log or a sync tool's index is:
// appended to, or replaced by a rename.
class BusyNeighbour {
public:
    BusyNeighbour(const QString &path, bool byRename) : path_(path), byRename_(byRename)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { change(); });
        timer_.start(50);
    }
    int changes() const { return changes_; }

private:
    void change()
    {
        if (byRename_) {
            QSaveFile file(path_);
            if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(changes_)) > 0 && file.commit())
                ++changes_;
        } else {
            QFile file(path_);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("a line\n") > 0)
                ++changes_;
        }
    }

    QString path_;
    bool byRename_;
    QTimer timer_;
    int changes_ = 0;
};

} // namespace

void ErrandFileWatcherTest::anotherCopysSaveIsReported_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("replaced by a rename") << true;
    QTest::newRow("rewritten in place") << false;
}

void ErrandFileWatcherTest::anotherCopysSaveIsReported()
{
    QFETCH(bool, byRename);
    TestErrandFile errandFile;
    errandFile.seed("[20261215]\r\nYouzi=a\r\n");
    ErrandFileWatcher watcher(errandFile.path());
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);

    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=b\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);

    // Still watched after the first: a second save is reported too.
    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=c\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
}

void ErrandFileWatcherTest::ownSaveIsNotReported()
{
    TestErrandFile errandFile;
    errandFile.seed("[20261215]\r\nYouzi=a\r\n");
    ErrandStore errands(errandFile.path());
    ErrandFileWatcher watcher(errandFile.path());
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);
    QSignalSpy folder(&watcher, &ErrandFileWatcher::folderChanged);

    errands.save(u"20261215"_qs, u"自分の保存"_qs);
    watcher.noteOwnSave();
    // The save's events have settled once the folder's change is reported.
    QTRY_VERIFY_WITH_TIMEOUT(!folder.isEmpty(), 5000);
    QCOMPARE(changed.size(), 0);
}

void ErrandFileWatcherTest::aFileThatAppearsIsWatched()
{
    TestErrandFile errandFile; // no file yet: a first start
    ErrandFileWatcher watcher(errandFile.path());
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);
    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=a\r\n", true);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=bb\r\n", false);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
}

void ErrandFileWatcherTest::folderWhoseNameIsNotUtf8()
{
    QTemporaryDir root;
    const QByteArray folder = QFile::encodeName(root.path()) + "/\xC6\xFC\xCB\xDC"; // 日本 in EUC-JP
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray path = folder + "/hibinowa.INI";
    // QTemporaryDir cannot name what is in such a folder.
    const auto removal = qScopeGuard([&] {
        ::unlink(path.constData());
        ::rmdir(folder.constData());
    });
    ErrandFileWatcher watcher(path);
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);
    ErrandStore(std::optional<QByteArray>(path)).save(u"20261215"_qs, u"別の窓から"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
}

void ErrandFileWatcherTest::changeIsReportedWhileOtherFilesChange_data()
{
    QTest::addColumn<bool>("neighbourByRename");
    QTest::addColumn<bool>("byRename");
    QTest::newRow("a log appended to, the file replaced") << false << true;
    QTest::newRow("a log appended to, the file rewritten") << false << false;
    QTest::newRow("an index replaced, the file replaced") << true << true;
    QTest::newRow("an index replaced, the file rewritten") << true << false;
}

// Another file of the folder changing all the time holds back no report of the errand file's change:
// it comes while the other file goes on changing.
void ErrandFileWatcherTest::changeIsReportedWhileOtherFilesChange()
{
    QFETCH(bool, neighbourByRename);
    QFETCH(bool, byRename);
    TestErrandFile errandFile;
    errandFile.seed("[20261215]\r\nYouzi=a\r\n");
    ErrandFileWatcher watcher(errandFile.path());
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);
    BusyNeighbour neighbour(QFileInfo(errandFile.path()).dir().filePath(u"sync.log"_qs), neighbourByRename);
    QTRY_VERIFY(neighbour.changes() >= 4);

    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=b\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 3000);
    saveElsewhere(errandFile.path(), "[20261215]\r\nYouzi=cc\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 3000);
}

// A conflict copy appearing beside a log that is written all the time is still heard of.
void ErrandFileWatcherTest::folderChangesAreReportedWhileTheyGoOn()
{
    TestErrandFile errandFile;
    errandFile.seed("[20261215]\r\nYouzi=a\r\n");
    ErrandFileWatcher watcher(errandFile.path());
    QSignalSpy folder(&watcher, &ErrandFileWatcher::folderChanged);
    BusyNeighbour neighbour(QFileInfo(errandFile.path()).dir().filePath(u"sync.log"_qs), false);
    QTRY_VERIFY_WITH_TIMEOUT(folder.size() >= 2, 5000);
}

void ErrandFileWatcherTest::folderReplacedByAnotherOfTheSameName_data()
{
    // How the old folder goes, and how the new one comes with the file in it.
    QTest::addColumn<bool>("oldRemoved");      // else renamed away
    QTest::addColumn<bool>("newOneRenamedIn"); // else made in place, the file written into it
    QTest::newRow("renamed away, a new one made") << false << false;
    QTest::newRow("removed, a new one made") << true << false;
    QTest::newRow("renamed away, a new one renamed in") << false << true;
    QTest::newRow("removed, a new one renamed in") << true << true;
}

// A sync tool or a restore that puts a new folder where the errand file's was: the file in the new
// folder is the errand file now, and its changes are reported.
void ErrandFileWatcherTest::folderReplacedByAnotherOfTheSameName()
{
    QFETCH(bool, oldRemoved);
    QFETCH(bool, newOneRenamedIn);
    QTemporaryDir root;
    QDir rootDir(root.path());
    QVERIFY(rootDir.mkdir(u"calendar"_qs));
    const QString path = root.filePath(u"calendar/hibinowa.INI"_qs);
    saveElsewhere(path, "[20261215]\r\nYouzi=a\r\n", false);
    ErrandFileWatcher watcher(path);
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);

    if (oldRemoved)
        QVERIFY(QDir(root.filePath(u"calendar"_qs)).removeRecursively());
    else
        QVERIFY(rootDir.rename(u"calendar"_qs, u"calendar.old"_qs));
    if (newOneRenamedIn) {
        QVERIFY(rootDir.mkdir(u"calendar.new"_qs));
        saveElsewhere(root.filePath(u"calendar.new/hibinowa.INI"_qs), "[20261215]\r\nYouzi=b\r\n", false);
        QVERIFY(rootDir.rename(u"calendar.new"_qs, u"calendar"_qs));
    } else {
        QVERIFY(rootDir.mkdir(u"calendar"_qs));
        saveElsewhere(path, "[20261215]\r\nYouzi=b\r\n", false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);

    // The new folder is the one watched from now on.
    saveElsewhere(path, "[20261215]\r\nYouzi=cc\r\n", true);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
    saveElsewhere(path, "[20261215]\r\nYouzi=ddd\r\n", false);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 5000);
}

void ErrandFileWatcherTest::linkedFileIsFollowed_data()
{
    QTest::addColumn<bool>("relativeLink");
    QTest::addColumn<bool>("byRename");
    QTest::newRow("absolute link, target replaced") << false << true;
    QTest::newRow("absolute link, target rewritten") << false << false;
    QTest::newRow("relative link, target replaced") << true << true;
    QTest::newRow("relative link, target rewritten") << true << false;
}

// An errand file that is a symbolic link into another folder (a synced folder's file, linked beside
// the program): a change of the file it points to is reported, and so is the link turned to another
// file, whose changes are then reported in turn.
void ErrandFileWatcherTest::linkedFileIsFollowed()
{
    QFETCH(bool, relativeLink);
    QFETCH(bool, byRename);
    QTemporaryDir root;
    QDir rootDir(root.path());
    for (const QString &folder : {u"program"_qs, u"synced"_qs, u"other"_qs})
        QVERIFY(rootDir.mkdir(folder));
    const QString path = root.filePath(u"program/hibinowa.INI"_qs);
    const QString target = root.filePath(u"synced/calendar.INI"_qs);
    saveElsewhere(target, "[20261215]\r\nYouzi=a\r\n", false);
    const QByteArray pointsTo = relativeLink ? QByteArray("../synced/calendar.INI") : QFile::encodeName(target);
    QCOMPARE(::symlink(pointsTo.constData(), QFile::encodeName(path).constData()), 0);
    ErrandFileWatcher watcher(path);
    QSignalSpy changed(&watcher, &ErrandFileWatcher::changedElsewhere);

    saveElsewhere(target, "[20261215]\r\nYouzi=b\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
    saveElsewhere(target, "[20261215]\r\nYouzi=cc\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);

    // The link turned to another file, as `ln -sf` does it: a new link renamed over the old.
    const QString otherTarget = root.filePath(u"other/calendar.INI"_qs);
    saveElsewhere(otherTarget, "[20261215]\r\nYouzi=ddd\r\n", false);
    const QString newLink = root.filePath(u"program/new-link"_qs);
    QCOMPARE(::symlink(QFile::encodeName(otherTarget).constData(), QFile::encodeName(newLink).constData()), 0);
    QCOMPARE(::rename(QFile::encodeName(newLink).constData(), QFile::encodeName(path).constData()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 5000);
    saveElsewhere(otherTarget, "[20261215]\r\nYouzi=eeee\r\n", byRename);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 4, 5000);
}

QTEST_GUILESS_MAIN(ErrandFileWatcherTest)
#include "tst_errand_file_watcher.moc"
