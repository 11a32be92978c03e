#include "errand_file/errand_store.h"
#include "errand_fixture.h"
#include "sync/errand_file_watcher.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(ErrandFileWatcherTest)
#include "tst_errand_file_watcher.moc"
