/*
 * Opens a lesson database over a private QSQLITE connection, loads the rows of one query into
 * memory and moves a cursor over them. open() must succeed first; the query methods then go
 * through runQuery(), which replaces the rows, row ids and column names that field(), iddFind()
 * and store() work on. Queries, cursor moves and saved answers end in notify(), which hands the
 * current row's fields to the bound callbacks. readSetRowIds() and readRows() read beside this
 * buffer and leave it and the cursor alone.
 */
#include "core/lessondb.h"
#include "core/errors.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>
#include <unistd.h>

namespace wf {
namespace {

// Gives each LessonDb a connection name of its own, since Qt keeps connections in one process-wide
// list by name.
QAtomicInt connectionCounter;

// Names cannot be bound as SQL parameters, so they are checked before they go into a statement:
// "study2" passes, "2study" and "a b" do not.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Doubles inner quotes as SQL asks, so a"b becomes "a""b". Quoting also lets an SQL keyword serve
// as a name.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

LessonDb::LessonDb(QObject *parent)
    : QObject(parent)
    , m_connection(QStringLiteral("lessondb-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

LessonDb::~LessonDb()
{
    close();
}

bool LessonDb::open(const QString &path, const ImportProgress &progress, QString *error)
{
    // Drops the earlier database first, so an open() that fails leaves the object closed, not
    // still on the old file.
    close();
    m_path = path;
    m_readOnly = false;
    m_importDoubts.clear();
    // For an Access file this may run a whole import and return only when it ends. The result then
    // differs from path, while m_path keeps the given name for messages.
    const std::optional<QString> found = workingDatabase(path, progress, error);
    if (!found)
        return false;
    const QString &working = *found;
    // A file or folder that cannot be written (a read-only tree or medium) is read without writing:
    // SQLite would otherwise fail even to read a WAL database whose shared-memory file it cannot make.
    const QFileInfo info(working);
    // The folder counts as well as the file, because WAL mode keeps its -wal and -shm files beside
    // the database.
    m_readOnly = ::access(QFile::encodeName(working).constData(), W_OK) != 0
                 || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0;
    QString reason;
    // Immutable comes last because it takes no locks and would not notice another process changing
    // the file. A writable file that fails to open is not tried in the other modes.
    if (tryOpen(working, m_readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite, &reason)
        || (m_readOnly && tryOpen(working, OpenMode::Immutable, &reason))) {
        if (working != path)
            m_importDoubts = importDoubtsMessage(path, readImportDoubts(QSqlDatabase::database(m_connection, false)));
        return true;
    }
    return fail(error, QStringLiteral("无法打开数据库 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

// On success the connection stays registered and open; on failure it is removed, so that the next
// attempt can add the same name again.
bool LessonDb::tryOpen(const QString &file, OpenMode mode, QString *error)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        db.setDatabaseName(file);
        if (mode != OpenMode::ReadWrite)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (mode == OpenMode::Immutable) {
            // Nobody can write the file: read it as it stands, without locks or a shared-memory file.
            options += QStringLiteral(";QSQLITE_OPEN_URI");
            QUrl url = QUrl::fromLocalFile(file);
            url.setQuery(QStringLiteral("immutable=1"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        }
        db.setConnectOptions(options);
        if (db.open()) {
            QSqlQuery q(db);
            // Reading the schema tells a damaged or unreadable file at once, with SQLite's reason.
            const bool readable = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            if (!readable)
                fail(error, q.lastError().databaseText());
            // An unfinished SELECT would keep a read transaction open, and SQLite refuses to
            // switch to WAL inside one.
            q.finish();
            if (readable) {
                if (mode == OpenMode::ReadWrite) {
                    // WAL lets others read while an answer is being written. With
                    // synchronous=NORMAL a power cut may lose the latest commits but does not
                    // corrupt the file. If WAL cannot be set, the old journal mode stays and the
                    // open still succeeds.
                    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
                }
                return true;
            }
            db.close();
        } else {
            fail(error, db.lastError().databaseText());
        }
    }
    // Must stay outside the block above: db and q have to be destroyed before Qt can remove the
    // connection cleanly.
    QSqlDatabase::removeDatabase(m_connection);
    return false;
}

void LessonDb::close()
{
    m_rows.clear();
    m_rowIds.clear();
    m_columns.clear();
    m_pos = 0;
    if (QSqlDatabase::contains(m_connection)) {
        // The temporary handle dies with this statement, so none made here is left when the
        // connection is removed.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool LessonDb::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

bool LessonDb::setQuery(const QString &table, const QString &setId, QString *error)
{
    return runQuery(table, QStringLiteral("\"id\" = ?"), {setId}, error);
}

bool LessonDb::wrongQuery(const QString &table, const QString &setId, QString *error)
{
    // A row whose shuru is NULL is left out too, as a comparison with NULL is not true in SQL.
    return runQuery(table, QStringLiteral("\"id\" = ? AND \"shuru\" = ?"), {setId, QStringLiteral("错误")}, error);
}

bool LessonDb::courseQuery(const QString &listId, QString *error)
{
    return runQuery(QStringLiteral("kecheng"), QStringLiteral("\"id\" = ?"), {listId}, error);
}

// The common check before a read: connection open, names well formed, table present. quotedColumns
// is appended to in the order of columns, and may be partly filled when a name is refused.
bool LessonDb::readable(const QString &table, const QStringList &columns, QStringList *quotedColumns, QString *error)
{
    if (!isOpen())
        return fail(error, QStringLiteral("数据库没有打开：%1").arg(QDir::toNativeSeparators(m_path)));
    for (const QString &c : columns) {
        if (!isPlainName(c))
            return fail(error, QStringLiteral("字段名“%1”无效。").arg(c));
        if (quotedColumns)
            *quotedColumns << quoted(c);
    }
    if (!isPlainName(table))
        return fail(error, QStringLiteral("表名“%1”无效。").arg(table));
    // No value means the lookup itself failed and has reported why; false means that the table is
    // not there.
    const std::optional<bool> found = hasTable(table, error);
    if (!found)
        return false;
    if (!*found)
        return fail(error, QStringLiteral("数据库 %1 中没有表 %2。").arg(QDir::toNativeSeparators(m_path), table));
    return true;
}

namespace {

bool readFailed(const QString &path, const QString &table, const QString &reason, QString *error)
{
    return fail(error, QStringLiteral("数据库 %1 中的表 %2 无法读取：%3").arg(QDir::toNativeSeparators(path), table, reason));
}

// Runs a prepared read; false with the database's reason in *error.
bool execRead(QSqlQuery &q, const QString &path, const QString &table, QString *error)
{
    return q.exec() || readFailed(path, table, q.lastError().databaseText(), error);
}

} // namespace

bool LessonDb::readSetRowIds(const QString &table, const QString &setId, std::vector<qint64> *ids, QString *error)
{
    ids->clear();
    if (!readable(table, {}, nullptr, error))
        return false;
    // Stepping through a large set with QSqlQuery costs as much again as SQLite's scan itself: the ids
    // are read through SQLite's own interface, on the connection Qt's driver holds.
    const QVariant handle = QSqlDatabase::database(m_connection).driver()->handle();
    // The driver hands out its handle in a QVariant; the type name is checked first because the
    // cast would be invalid for any other type.
    sqlite3 *connection = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                              ? *static_cast<sqlite3 *const *>(handle.constData())
                              : nullptr;
    if (!connection)
        return readFailed(m_path, table, QStringLiteral("not an SQLite connection"), error);
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1 WHERE \"id\" = ?").arg(quoted(table)).toUtf8();
    // SQLITE_STATIC makes SQLite use these bytes in place, so id must live until the statement is
    // finalized.
    const QByteArray id = setId.toUtf8();
    sqlite3_stmt *statement = nullptr;
    int status = sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &statement, nullptr);
    if (status == SQLITE_OK)
        status = sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_STATIC);
    // A complete read ends with SQLITE_DONE; another status ends the loop as an error, and the ids
    // gathered so far are dropped below.
    if (status == SQLITE_OK)
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            ids->push_back(sqlite3_column_int64(statement, 0));
    // Copied before finalizing, as later calls on the connection may overwrite the message.
    // Finalizing a null statement, left by a failed prepare, does nothing.
    const QString reason = QString::fromUtf8(sqlite3_errmsg(connection));
    sqlite3_finalize(statement);
    if (status == SQLITE_DONE)
        return true;
    ids->clear();
    return readFailed(m_path, table, reason, error);
}

// Rows arrive in the database's order, not that of ids; an id without a row is skipped and a
// repeated one gives a single row. The values array is reused for the next row, so the callback
// must copy what it keeps.
bool LessonDb::readRows(const QString &table, const std::vector<qint64> &ids, const QStringList &columns,
                        const std::function<void(qint64 id, const QString *values)> &row, QString *error)
{
    QStringList quotedColumns;
    if (!readable(table, columns, &quotedColumns, error))
        return false;
    if (ids.empty())
        return true;
    // One placeholder per id: three ids give IN (?,?,?). SQLite's limit on bound parameters
    // therefore caps the ids of one call.
    const QStringList marks(qsizetype(ids.size()), QStringLiteral("?"));
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                  .arg(quotedColumns.join(QStringLiteral(", ")), quoted(table), marks.join(QLatin1Char(','))));
    for (qint64 id : ids)
        q.addBindValue(id);
    if (!execRead(q, m_path, table, error))
        return false;
    std::vector<QString> values(size_t(columns.size()));
    while (q.next()) {
        // Result column 0 is the rowid, so columns[i] is found at i + 1.
        for (int i = 0; i < columns.size(); ++i)
            values[size_t(i)] = q.value(i + 1).toString();
        row(q.value(0).toLongLong(), values.data());
    }
    return true;
}

// The buffer is emptied before reading and notify() runs in either case, so after a failure the
// bound fields go blank instead of showing the previous query's row. where goes into the SQL as it
// is; values belong in params.
bool LessonDb::runQuery(const QString &table, const QString &where, const QVariantList &params, QString *error)
{
    m_rows.clear();
    m_rowIds.clear();
    m_columns.clear();
    m_pos = 0;
    m_table = table;
    bool ok = false;
    if (readable(table, {}, nullptr, error)) {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.setForwardOnly(true);
        // The rowid comes first because store() needs it to update one exact row, even where many
        // rows share an id.
        q.prepare(QStringLiteral("SELECT rowid AS wf_rowid, * FROM %1 WHERE %2").arg(quoted(table), where));
        for (const QVariant &p : params)
            q.addBindValue(p);
        if (execRead(q, m_path, table, error)) {
            // Names are taken from the result's record, not from a row, so they are known even
            // when nothing matches. Index 0, the rowid, is skipped.
            const QSqlRecord rec = q.record();
            for (int i = 1; i < rec.count(); ++i)
                m_columns << rec.fieldName(i);
            while (q.next()) {
                m_rowIds.push_back(q.value(0).toLongLong());
                QStringList row;
                row.reserve(m_columns.size());
                for (int i = 1; i <= m_columns.size(); ++i)
                    row << q.value(i).toString();
                m_rows.push_back(std::move(row));
            }
            ok = true;
        }
    }
    notify();
    return ok;
}

std::optional<bool> LessonDb::hasTable(const QString &table, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // NOCASE follows SQLite's own treatment of table names: Study finds study.
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    if (!q.exec()) {
        fail(error, QStringLiteral("数据库 %1 无法读取：%2").arg(QDir::toNativeSeparators(m_path), q.lastError().databaseText()));
        return std::nullopt;
    }
    return q.next();
}

void LessonDb::moveFirst()
{
    moveTo(0);
}

void LessonDb::moveNext()
{
    moveTo(m_pos + 1);
}

void LessonDb::moveLast()
{
    moveTo(rowCount() - 1);
}

// An index out of range becomes rowCount(), the one position that means no current row. With 3
// rows, moveTo(-1) and moveNext() from 2 both give 3; with no rows, moveLast() passes -1 and gives
// 0.
void LessonDb::moveTo(int index)
{
    m_pos = (index < 0 || index >= rowCount()) ? rowCount() : index;
    notify();
}

// The first exact match from the top wins, wherever the cursor was. Without a match, or without an
// idd column, the cursor goes to the end position.
bool LessonDb::iddFind(const QString &idd)
{
    const int col = m_columns.indexOf(QStringLiteral("idd"));
    int found = rowCount();
    if (col >= 0) {
        for (int i = 0; i < rowCount(); ++i) {
            if (m_rows[size_t(i)][col] == idd) {
                found = i;
                break;
            }
        }
    }
    moveTo(found);
    return found < rowCount();
}

QString LessonDb::field(const QString &name) const
{
    return fieldAt(m_pos, name);
}

// An index out of range or an unknown column gives an empty string, so field() can be called with
// no current row. Column names are compared case-sensitively.
QString LessonDb::fieldAt(int index, const QString &name) const
{
    if (index < 0 || index >= rowCount())
        return {};
    const int col = m_columns.indexOf(name);
    return col < 0 ? QString() : m_rows[size_t(index)][col];
}

// Each column is checked before the UPDATE runs, and the row in memory changes only after it
// succeeded, so a failed save leaves the shown row as it was.
bool LessonDb::store(const QList<QPair<QString, QString>> &values, QString *error)
{
    if (atEnd())
        return fail(error, QStringLiteral("没有当前记录，答案未能保存。"));
    QStringList sets;
    QList<int> cols;
    for (const auto &v : values) {
        const int col = m_columns.indexOf(v.first);
        if (col < 0 || !isPlainName(v.first))
            return fail(error, QStringLiteral("表 %1 没有字段 %2，答案未能保存。").arg(m_table, v.first));
        cols << col;
        sets << quoted(v.first) + QStringLiteral(" = ?");
    }
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(m_table), sets.join(QStringLiteral(", "))));
    for (const auto &v : values)
        q.addBindValue(v.second);
    // Placeholders are filled by position: the values in the order of sets, then the rowid for the
    // WHERE clause.
    q.addBindValue(m_rowIds[size_t(m_pos)]);
    // An UPDATE that matches no row is no SQL error, so the affected count is tested as well; this
    // happens when the row was deleted after it was loaded.
    if (!q.exec() || q.numRowsAffected() != 1) {
        const QString reason = q.lastError().isValid() ? q.lastError().databaseText()
                                                       : QStringLiteral("记录已不在数据库中");
        return fail(error, QStringLiteral("答案未能保存到 %1：%2").arg(QDir::toNativeSeparators(m_path), reason));
    }
    for (int i = 0; i < values.size(); ++i)
        m_rows[size_t(m_pos)][cols[i]] = values[i].second;
    notify();
    return true;
}

void LessonDb::bind(QObject *owner, const QString &field, std::function<void(const QString &)> show)
{
    // Shows the current value at once, without waiting for the next notify(). It must come before
    // std::move(show) empties the callback.
    show(this->field(field));
    m_bindings.append(Binding{owner, field, std::move(show)});
}

void LessonDb::unbind(QObject *owner)
{
    m_bindings.removeIf([owner](const Binding &b) { return b.owner == owner || b.owner.isNull(); });
}

void LessonDb::notify()
{
    m_bindings.removeIf([](const Binding &b) { return b.owner.isNull(); });
    // A callback may call bind() or unbind(), so the loop runs over a copy. The owner is tested
    // again for each binding, since an earlier callback may have deleted it.
    const auto bindings = m_bindings;
    for (const Binding &b : bindings)
        if (b.owner)
            b.show(field(b.field));
    emit currentChanged();
}

} // namespace wf
