/*
 * Keeps the record of a sync in an SQLite file whose name is derived from the errand file's path
 * and the calendar's URL. The constructor makes the folder, the file and the tables, then leaves a
 * connection open under a name of its own, which the other members look up and the destructor
 * closes. Reading members query it directly, while the recording ones are thin fronts for
 * record(), which puts all their changes in one transaction. A failure is thrown as AppError with
 * the path in its text.
 */
#include "sync/calendar_sync_state.h"

#include "foundation/app_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each day as last agreed, and one row for the calendar: the pair the database is for (for a person
// looking into it) and the sync token.
const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS synced_day (section TEXT PRIMARY KEY NOT NULL, href TEXT NOT NULL,"
    " etag TEXT NOT NULL, errand_hash BLOB NOT NULL, event_hash BLOB NOT NULL, own INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS calendar (id INTEGER PRIMARY KEY CHECK (id = 1), errand_file TEXT NOT NULL,"
    " calendar_url TEXT NOT NULL, sync_token TEXT NOT NULL)",
};

// A null QString binds as SQL NULL, which the NOT NULL columns refuse; the empty text is meant (an ETag a
// server did not send, the token dropped until the next full read).
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

[[noreturn]] void throwUnopenable(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("同期の記録 %1 を開けません\n%2").arg(path, reason));
}

[[noreturn]] void throwUnreadable(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("同期の記録 %1 を読めません\n%2").arg(path, reason));
}

[[noreturn]] void throwUnwritable(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("同期の記録 %1 に書き込めません\n%2").arg(path, reason));
}

// Makes `folder` and each missing folder above it for the user alone, as the XDG base directory
// rules ask of the state folder.
void makeFolder(const QString &folder)
{
    // Made absolute and cleaned first, so that the parts hold no "." or ".." and each prefix is a
    // real folder: "/a/b/../c" tries "/a", then "/a/c".
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        const QByteArray name = QFile::encodeName(path);
        // A folder that already exists is accepted and keeps the mode it has; 0700 goes only to
        // those made here.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            throwUnopenable(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

// The database file made for the user alone before SQLite opens it: SQLite gives its journal the
// same mode.
void makeDatabaseFile(const QString &path)
{
    // Without O_TRUNC an existing database keeps its content. A new file is empty, which SQLite
    // takes as a new database.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throwUnopenable(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(descriptor);
}

QSqlDatabase connection(const QString &name)
{
    // `false` keeps Qt from opening the connection as a side effect of looking it up.
    return QSqlDatabase::database(name, false);
}

void closeConnection(const QString &name)
{
    {
        // The handle lives in a block of its own because removeDatabase() needs every handle to
        // the connection gone before it runs.
        QSqlDatabase database = connection(name);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// The result is the raw 32 bytes, not hex. The text is hashed exactly as given, so one added space
// makes a different errand, while null and empty text hash alike.
QByteArray errandHash(const QString &errand)
{
    return QCryptographicHash::hash(errand.toUtf8(), QCryptographicHash::Sha256);
}

QString CalendarSyncState::databasePath(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl)
{
    // Path and URL are hashed as given, without normalizing. Another spelling of the same file
    // leads to another database, so forget() must get the spelling the constructor got.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(errandFilePath.toUtf8());
    hash.addData(QByteArrayView("\0", 1)); // no path holds a NUL: the two never run together
    hash.addData(calendarUrl.toEncoded());
    return QDir(folder).filePath(QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".sqlite"));
}

CalendarSyncState::CalendarSyncState(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl)
    : path_(databasePath(folder, errandFilePath, calendarUrl)),
      connectionName_(QStringLiteral("hibinowa-sync-state-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    makeFolder(folder);
    makeDatabaseFile(path_);
    QString failure;
    {
        // The connection name is unique to each object, since addDatabase() with a name in use
        // would replace that other connection.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        database.setDatabaseName(path_);
        if (!database.open()) {
            failure = database.lastError().text();
        } else {
            QSqlQuery query(database);
            for (const char *statement : schema) {
                if (!query.exec(QString::fromLatin1(statement)))
                    failure = query.lastError().text();
            }
            // On a database that already has its row, IGNORE keeps the stored sync token; only a
            // new one starts with the empty token.
            query.prepare(QStringLiteral("INSERT OR IGNORE INTO calendar VALUES (1, ?, ?, '')"));
            query.addBindValue(errandFilePath);
            query.addBindValue(calendarUrl.toString());
            if (failure.isEmpty() && !query.exec())
                failure = query.lastError().text();
        }
        // Returning drops only the local handle. The connection stays registered and open for the
        // other members.
        if (failure.isEmpty())
            return;
    }
    // The destructor does not run for an object whose constructor threw.
    closeConnection(connectionName_);
    throwUnopenable(path_, failure);
}

CalendarSyncState::~CalendarSyncState()
{
    closeConnection(connectionName_);
}

bool CalendarSyncState::forget(const QString &folder, const QString &errandFilePath, const QUrl &calendarUrl)
{
    const QString path = databasePath(folder, errandFilePath, calendarUrl);
    // Noted before the deletion, and for the database alone: a leftover journal without one is
    // removed but still gives false.
    const bool existed = QFile::exists(path);
    // The journal too: a journal left beside a new database of the same name would be played into it.
    for (const QString &file :
         {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path}) {
        // The database is last in the list, so if a journal cannot be removed, the database is
        // still there and a later call finds it again.
        if (QFile::exists(file) && !QFile::remove(file))
            throw AppError(QStringLiteral("同期の記録 %1 を消せません").arg(file));
    }
    return existed;
}

QMap<QString, SyncedDay> CalendarSyncState::days() const
{
    QSqlQuery query(connection(connectionName_));
    // The columns are named so that the indexes 0 to 5 below follow this query's order, not the
    // table's.
    if (!query.exec(QStringLiteral("SELECT section, href, etag, errand_hash, event_hash, own FROM synced_day")))
        throwUnreadable(path_, query.lastError().text());
    QMap<QString, SyncedDay> days;
    while (query.next())
        days.insert(query.value(0).toString(),
                    {query.value(1).toString(), query.value(2).toString(), query.value(3).toByteArray(),
                     query.value(4).toByteArray(), query.value(5).toBool()});
    return days;
}

QString CalendarSyncState::syncToken() const
{
    QSqlQuery query(connection(connectionName_));
    // A missing row is an error, not a first sync: the constructor has put the row in, with an
    // empty token until one is recorded.
    if (!query.exec(QStringLiteral("SELECT sync_token FROM calendar")) || !query.next())
        throwUnreadable(path_, query.lastError().text());
    return query.value(0).toString();
}

void CalendarSyncState::recordDay(const QString &section, const SyncedDay &day)
{
    // With nullopt for the token, the stored one is left untouched.
    record({{section, day}}, std::nullopt);
}

void CalendarSyncState::recordDayGone(const QString &section)
{
    // Deleting a day that has no row succeeds and changes nothing.
    record({{section, std::nullopt}}, std::nullopt);
}

void CalendarSyncState::recordFetched(const QMap<QString, std::optional<SyncedDay>> &changes, const QString &syncToken)
{
    // Days and token must land together. A token stored without its days would make the next sync
    // ask only for later changes and miss these.
    record(changes, syncToken);
}

void CalendarSyncState::recordSyncToken(const QString &syncToken)
{
    record({}, syncToken);
}

void CalendarSyncState::record(const QMap<QString, std::optional<SyncedDay>> &changes,
                               const std::optional<QString> &syncToken)
{
    QSqlDatabase database = connection(connectionName_);
    // Nothing has begun when this fails, so there is nothing to roll back.
    if (!database.transaction())
        throwUnwritable(path_, database.lastError().text());
    QSqlQuery query(database);
    // Runs the statement prepared last. On failure it undoes the earlier changes of this call too,
    // and its throw ends the loop. For example, with {"20261215": a day, "20261216": nullopt} and
    // a token, a failing DELETE also takes back the first day's row.
    const auto run = [&] {
        if (query.exec())
            return;
        const QString reason = query.lastError().text();
        database.rollback();
        throwUnwritable(path_, reason);
    };
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (const std::optional<SyncedDay> &day = change.value()) {
            // No columns are named, so the values must be bound in the order of the CREATE TABLE
            // in `schema`. REPLACE overwrites the section's earlier row whole.
            query.prepare(QStringLiteral("INSERT OR REPLACE INTO synced_day VALUES (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(change.key());
            query.addBindValue(notNull(day->href));
            query.addBindValue(notNull(day->etag));
            query.addBindValue(day->errandHash);
            query.addBindValue(day->eventHash);
            query.addBindValue(day->own);
        } else {
            query.prepare(QStringLiteral("DELETE FROM synced_day WHERE section = ?"));
            query.addBindValue(change.key());
        }
        run();
    }
    // nullopt and empty differ here: nullopt skips the update, while an empty token overwrites the
    // stored one.
    if (syncToken) {
        // No WHERE is needed, as the table's CHECK allows only the row with id 1.
        query.prepare(QStringLiteral("UPDATE calendar SET sync_token = ?"));
        query.addBindValue(notNull(*syncToken));
        run();
    }
    if (!database.commit()) {
        // Copied before the rollback, which may set the connection's last error anew. The rollback
        // is needed because a refused commit can leave the transaction open, and the next record()
        // could not begin its own.
        const QString reason = database.lastError().text();
        database.rollback();
        throwUnwritable(path_, reason);
    }
}
