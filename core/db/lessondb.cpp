/*
 * Keeps one SQLite lesson database open and gives a cursor over rows read from it. The set,
 * wrong-answer, row-id and course queries go through runQuery, which checks the names with
 * readable(), steps the SELECT in stepRead and copies the result into m_columns, m_rowIds and
 * m_rows. These share one index: m_rowIds[i] is the row id of m_rows[i], and m_pos is the current
 * row. Moves, finds and field reads work on that copy without touching the database. store()
 * writes the current row by its row id, then patches the copy, and notify() refreshes the bound
 * displays.
 */
#include "core/db/lessondb.h"
#include "core/db/sqlitestatement.h"
#include "core/db/answerwriter.h"
#include "core/db/lessonschema.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"

#include <QAtomicInt>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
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

// Qt keeps its connections in one process-wide table by name, so two objects sharing a name would
// share or close each other's database. The counter is atomic so that objects made on different
// threads also get different numbers; relaxed order is enough, as nothing else depends on the
// increment.
QAtomicInt connectionCounter;

// Table and column names cannot be bound as SQL parameters and go into the statement text, so they
// are checked here first: "study_accent" passes, while "2nd", "a b" and an empty name do not.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Quotes an SQL identifier and doubles any quote inside it. This lets a column named end, which is
// an SQL keyword, be read as a name.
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

// The former database is closed before the new path is looked at, so a failed open leaves nothing
// open instead of the old file. Bound displays are not refreshed here; they change with the next
// query or cursor move.
bool LessonDb::open(const QString &path, const ImportProgress &progress, QString *error)
{
    close();
    m_path = path;
    m_readOnly = false;
    m_importDoubts.clear();
    m_whyNotOpen.clear();
    // SQLite opens what it is given: a FIFO or a device would block it, a folder is no database.
    QString reason;
    bool missing = false;
    // A path that does not exist is let through: workingDatabase decides about it, and its problem
    // text becomes the reason when it has no file to offer.
    if (!isRegularFile(path, &reason, &missing) && !missing) {
        m_whyNotOpen = QStringLiteral("无法打开数据库：%1").arg(reason);
        return fail(error, m_whyNotOpen);
    }
    QString problem;
    const std::optional<QString> found = workingDatabase(path, progress, &problem);
    if (!found) {
        m_whyNotOpen = problem;
        return fail(error, problem);
    }
    const QString &working = *found;
    // Another file chosen in place of path has not passed the check above. Here a missing file is
    // a failure too.
    if (working != path && !isRegularFile(working, &reason)) {
        m_whyNotOpen = QStringLiteral("无法打开数据库：%1").arg(reason);
        return fail(error, m_whyNotOpen);
    }
    // A file or folder that cannot be written (a read-only tree or medium) is read without writing:
    // SQLite would otherwise fail even to read a WAL database whose shared-memory file it cannot make.
    const QFileInfo info(working);
    // access() returns 0 when writing is allowed. The folder counts as well, because SQLite
    // creates its journal or WAL files beside the database.
    m_readOnly = ::access(QFile::encodeName(working).constData(), W_OK) != 0
                 || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0;
    // A writable file gets one attempt. A read-only one that fails as ReadOnly gets a second
    // attempt as Immutable.
    if (tryOpen(working, m_readOnly ? SqliteOpenMode::ReadOnly : SqliteOpenMode::ReadWrite, &reason)
        || (m_readOnly && tryOpen(working, SqliteOpenMode::Immutable, &reason))) {
        m_workingFile = info.absoluteFilePath();
        if (working != path)
            m_importDoubts = importDoubtsMessage(path, readImportDoubts(QSqlDatabase::database(m_connection, false)));
        return true;
    }
    m_whyNotOpen = QStringLiteral("无法打开数据库 %1：%2").arg(QDir::toNativeSeparators(path), reason);
    return fail(error, m_whyNotOpen);
}

// On success the connection stays registered under m_connection, where isOpen() and the reads look
// it up. On failure it is removed again, so that the next attempt can use the same name.
bool LessonDb::tryOpen(const QString &file, SqliteOpenMode mode, QString *error)
{
    {
        QSqlDatabase db = addSqliteConnection(m_connection);
        aimConnection(db, file, mode);
        if (db.open()) {
            QSqlQuery q(db);
            // Reading the schema tells a damaged or unreadable file at once, with SQLite's reason.
            const bool readable = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            if (!readable)
                fail(error, q.lastError().databaseText());
            // Ends the SELECT, which would otherwise still be active while the journal mode is
            // changed or the database is closed.
            q.finish();
            if (readable) {
                if (mode == SqliteOpenMode::ReadWrite) {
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
    // The block above has ended by now and destroyed db and q: Qt requires that no QSqlDatabase or
    // QSqlQuery still refers to a connection when it is removed.
    QSqlDatabase::removeDatabase(m_connection);
    return false;
}

// The rows go with the connection, so atEnd() becomes true and fields read as empty. m_path and
// the bindings stay, which lets displays bound once follow the next file.
void LessonDb::close()
{
    m_rows.clear();
    m_rowIds.clear();
    m_columns.clear();
    m_pos = 0;
    m_workingFile.clear();
    if (QSqlDatabase::contains(m_connection)) {
        // The false keeps Qt from reopening the database just to hand out the handle. That handle
        // is a temporary, gone before removeDatabase runs.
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

// A store into this result changes the row in memory but does not take it out: a question now
// answered correctly stays until the query is run again.
bool LessonDb::wrongQuery(const QString &table, const QString &setId, QString *error)
{
    return runQuery(table, QStringLiteral("\"id\" = ? AND \"shuru\" = ?"), {setId, verdictWrong()}, error);
}

// SQLite returns the rows of an IN list in its own order, and a repeated id once, so the result is
// rebuilt afterwards. For ids {7, 3, 7, 9} with no row 9, the query finds rows 3 and 7, and the
// cursor then runs over 7, 3, 7.
bool LessonDb::rowsQuery(const QString &table, const std::vector<qint64> &ids, QString *error)
{
    QVariantList params;
    for (qint64 id : ids)
        params << QVariant(id);
    const QStringList marks(qsizetype(ids.size()), QStringLiteral("?"));
    // An empty list becomes rowid IN (NULL), which matches nothing but still passes through
    // runQuery, so the old rows are cleared and a missing table is reported.
    const bool ok = runQuery(table, QStringLiteral("rowid IN (%1)").arg(ids.empty() ? QStringLiteral("NULL") : marks.join(QLatin1Char(','))),
                             params, error);
    if (!ok || m_rows.empty())
        return ok;
    // Into the order given.
    QHash<qint64, size_t> at;
    for (size_t i = 0; i < m_rowIds.size(); ++i)
        at.insert(m_rowIds[i], i);
    std::vector<qint64> rowIds;
    std::vector<QStringList> rows;
    for (qint64 id : ids) {
        const auto it = at.constFind(id);
        if (it == at.constEnd())
            continue;
        rowIds.push_back(id);
        // Copied and not moved, since a repeated id needs the same row again.
        rows.push_back(m_rows[*it]);
    }
    m_rowIds = std::move(rowIds);
    m_rows = std::move(rows);
    // runQuery has already shown the first row in SQLite's order; the displays now need the first
    // row of the new order.
    notify();
    return true;
}

bool LessonDb::courseQuery(const QString &listId, QString *error)
{
    return runQuery(lessontable::Courses, QStringLiteral("\"id\" = ?"), {listId}, error);
}

// Runs before any SQL is built from the names, so the caller gets a message about the cause
// instead of a syntax error. quotedColumns may be null when the check alone is wanted.
bool LessonDb::readable(const QString &table, const QStringList &columns, QStringList *quotedColumns, QString *error)
{
    if (!isOpen())
        return fail(error, m_whyNotOpen.isEmpty() ? QStringLiteral("数据库没有打开：%1").arg(QDir::toNativeSeparators(m_path))
                                                  : m_whyNotOpen);
    for (const QString &c : columns) {
        if (!isPlainName(c))
            return fail(error, QStringLiteral("字段名“%1”无效。").arg(c));
        if (quotedColumns)
            *quotedColumns << quoted(c);
    }
    if (!isPlainName(table))
        return fail(error, QStringLiteral("表名“%1”无效。").arg(table));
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

} // namespace

bool LessonDb::stepRead(const QString &what, const QString &sql, const QVariantList &params,
                        const std::function<void(const SqliteStatement &)> &row, QString *error) const
{
    // Every read steps through SQLite's own interface, on the connection Qt's driver holds, and
    // checks the result of each step: a damaged page met halfway through a read (SQLITE_CORRUPT,
    // SQLITE_NOTADB, SQLITE_IOERR) fails the read with SQLite's reason instead of ending it early.
    SqliteStatement statement(QSqlDatabase::database(m_connection, false), sql);
    // SQLite numbers parameters from 1. Row ids are bound as integers, other values as text.
    for (int i = 0; statement.ok() && i < params.size(); ++i) {
        const QVariant &p = params.at(i);
        if (p.typeId() == QMetaType::LongLong || p.typeId() == QMetaType::Int)
            statement.bind(i + 1, p.toLongLong());
        else
            statement.bind(i + 1, p.toString());
    }
    // next() returns false at the end and on an error alike; ok() below tells them apart. Rows
    // read before an error have already reached the callback, so a caller that collects them must
    // drop them when this method returns false.
    while (statement.next())
        row(statement);
    return statement.ok() || readFailed(m_path, what, statement.error(), error);
}

bool LessonDb::readSetRowIds(const QString &table, const QString &setId, std::vector<qint64> *ids, QString *error)
{
    ids->clear();
    if (!readable(table, {}, nullptr, error))
        return false;
    const bool ok = stepRead(table, QStringLiteral("SELECT rowid FROM %1 WHERE \"id\" = ?").arg(quoted(table)), {setId},
                             [ids](const SqliteStatement &s) { ids->push_back(s.integer(0)); }, error);
    // Some ids may have arrived before the failure, and a partial list must not pass for a short
    // set.
    if (!ok)
        ids->clear();
    return ok;
}

bool LessonDb::readRows(const QString &table, const std::vector<qint64> &ids, const QStringList &columns,
                        const std::function<void(qint64 id, const QString *values)> &row, QString *error)
{
    QStringList quotedColumns;
    if (!readable(table, columns, &quotedColumns, error))
        return false;
    // The names are checked even when there is nothing to read; an empty list is then a success
    // without a SELECT.
    if (ids.empty())
        return true;
    const QStringList marks(qsizetype(ids.size()), QStringLiteral("?"));
    QVariantList params;
    params.reserve(qsizetype(ids.size()));
    for (qint64 id : ids)
        params << QVariant(id);
    // One buffer serves all the rows, so the pointer handed to row is good for that call alone:
    // the callback must copy what it keeps.
    std::vector<QString> values(size_t(columns.size()));
    return stepRead(table,
                    QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                        .arg(quotedColumns.join(QStringLiteral(", ")), quoted(table), marks.join(QLatin1Char(','))),
                    params,
                    [&](const SqliteStatement &s) {
                        for (int i = 0; i < columns.size(); ++i)
                            values[size_t(i)] = s.text(i + 1);
                        row(s.integer(0), values.data());
                    },
                    error);
}

// The old result is dropped first, so a failed query leaves no rows of another table behind. The
// cursor starts on the first row, or at the end if there is none. m_table is kept for the UPDATE
// in store().
bool LessonDb::runQuery(const QString &table, const QString &where, const QVariantList &params, QString *error)
{
    m_rows.clear();
    m_rowIds.clear();
    m_columns.clear();
    m_pos = 0;
    m_table = table;
    // The row id is result column 0, so the table's own columns run from 1 to count - 1: a table
    // of 12 columns gives a count of 13 and row lists of 12 texts.
    bool ok = readable(table, {}, nullptr, error)
        && stepRead(table, QStringLiteral("SELECT rowid AS wf_rowid, * FROM %1 WHERE %2").arg(quoted(table), where),
                    params,
                    [this](const SqliteStatement &s) {
                        const int count = s.columnCount();
                        // The names come with the first row, so a query that finds nothing leaves
                        // m_columns empty.
                        if (m_columns.isEmpty())
                            for (int i = 1; i < count; ++i)
                                m_columns << s.columnName(i);
                        m_rowIds.push_back(s.integer(0));
                        QStringList row;
                        row.reserve(count - 1);
                        for (int i = 1; i < count; ++i)
                            row << s.text(i);
                        m_rows.push_back(std::move(row));
                    },
                    error);
    if (!ok) {
        // A read that fails halfway shows nothing of what it read before.
        m_rows.clear();
        m_rowIds.clear();
    }
    // Also runs after a failure, so that displays go blank instead of keeping a row that is no
    // longer held.
    notify();
    return ok;
}

std::optional<bool> LessonDb::tableExists(const QString &table, QString *error)
{
    if (!isOpen()) {
        fail(error, m_whyNotOpen.isEmpty() ? QStringLiteral("数据库没有打开：%1").arg(QDir::toNativeSeparators(m_path))
                                           : m_whyNotOpen);
        return std::nullopt;
    }
    return hasTable(table, error);
}

// Needs an open connection, which tableExists and readable check beforehand. A failed read gives
// nullopt, not false, so "cannot tell" is never taken for "not there". NOCASE follows SQLite,
// where Study and study name the same table.
std::optional<bool> LessonDb::hasTable(const QString &table, QString *error)
{
    bool found = false;
    if (!stepRead(table,
                  QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"),
                  {table}, [&found](const SqliteStatement &) { found = true; }, error))
        return std::nullopt;
    return found;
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

// Keeps m_pos between 0 and rowCount(), the latter meaning no current row. With 3 rows, 3 and -1
// both give 3, so moveNext at the end stays there. On an empty result moveLast asks for -1 and
// gets 0, which is the end.
void LessonDb::moveTo(int index)
{
    m_pos = (index < 0 || index >= rowCount()) ? rowCount() : index;
    notify();
}

// For an id that is not held, std::find returns end(), whose distance from begin() is rowCount(),
// and moveTo then puts the cursor at the end.
bool LessonDb::rowIdFind(qint64 rowId)
{
    const auto it = std::find(m_rowIds.begin(), m_rowIds.end(), rowId);
    moveTo(int(it - m_rowIds.begin()));
    return it != m_rowIds.end();
}

// Compares texts, so "1" does not find "01". found starts as rowCount(), which stands for no
// match, also when the result has no idd column.
bool LessonDb::iddFind(const QString &idd)
{
    const int col = m_columns.indexOf(lessoncolumn::Number);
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

QString LessonDb::fieldAt(int index, const QString &name) const
{
    if (index < 0 || index >= rowCount())
        return {};
    const int col = m_columns.indexOf(name);
    return col < 0 ? QString() : m_rows[size_t(index)][col];
}

// The fields are all checked before anything is written, so one unknown name rejects the whole
// store. The copy in memory changes last, once the write or the queueing has succeeded, so a
// refused answer is not shown as stored.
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
    if (m_writer) {
        // Nothing can be written into a read-only file: said at once, as SQLite would say it.
        if (m_readOnly)
            return fail(error, QStringLiteral("答案未能保存到 %1：%2")
                                   .arg(QDir::toNativeSeparators(m_path), sqliteResultText(SQLITE_READONLY)));
        if (!m_writer->enqueue({m_workingFile, m_table, m_rowIds[size_t(m_pos)], {}, values}, error))
            return false;
    } else {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        // Storing nin and shuru in lianxi gives UPDATE "lianxi" SET "nin" = ?, "shuru" = ? WHERE
        // rowid = ?. The values must be bound in the order of the SET list, with the row id last.
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(m_table), sets.join(QStringLiteral(", "))));
        for (const auto &v : values)
            q.addBindValue(v.second);
        q.addBindValue(m_rowIds[size_t(m_pos)]);
        // An UPDATE whose row has been deleted succeeds but affects 0 rows. The driver then has no
        // error text, so the message says that the record is gone.
        if (!q.exec() || q.numRowsAffected() != 1) {
            const QString reason = q.lastError().isValid() ? q.lastError().databaseText()
                                                           : QStringLiteral("记录已不在数据库中");
            return fail(error, QStringLiteral("答案未能保存到 %1：%2").arg(QDir::toNativeSeparators(m_path), reason));
        }
    }
    for (int i = 0; i < values.size(); ++i)
        m_rows[size_t(m_pos)][cols[i]] = values[i].second;
    notify();
    return true;
}

void LessonDb::bind(QObject *owner, const QString &field, std::function<void(const QString &)> show)
{
    show(this->field(field));
    m_bindings.append(Binding{owner, field, std::move(show)});
}

void LessonDb::unbind(QObject *owner)
{
    // Also drops bindings whose owner has been deleted, which turns their QPointer null.
    m_bindings.removeIf([owner](const Binding &b) { return b.owner == owner || b.owner.isNull(); });
}

void LessonDb::notify()
{
    m_bindings.removeIf([](const Binding &b) { return b.owner.isNull(); });
    // A display may bind, unbind or delete another owner while it is being shown. The loop runs
    // over a copy so that such changes do not disturb it, and the owner is tested again just
    // before its call.
    const auto bindings = m_bindings;
    for (const Binding &b : bindings)
        if (b.owner)
            b.show(field(b.field));
}

} // namespace wf
