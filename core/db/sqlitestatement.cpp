/*
 * Steps one SQLite statement on the connection that Qt's driver owns. The constructor borrows the
 * handle and prepares the SQL, bind() fills in values, and next() or run() steps it. m_status
 * links them: after a failed prepare or bind, next() and run() return false without stepping.
 */
#include "core/db/sqlitestatement.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace wf {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked first because another driver's handle would be misread as this
    // pointer. The variant stores the pointer itself, so constData() gives the address of a
    // pointer and is dereferenced once.
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData())
                                                                           : nullptr;
}

QString sqliteResultText(int code)
{
    return QString::fromUtf8(sqlite3_errstr(code));
}

void setBusyTimeout(const QSqlDatabase &db, int ms)
{
    if (sqlite3 *handle = sqliteHandle(db))
        sqlite3_busy_timeout(handle, ms);
}

SqliteStatement::SqliteStatement(const QSqlDatabase &db, const QString &sql)
    : m_db(sqliteHandle(db))
{
    const QByteArray text = sql.toUtf8();
    // Without a handle the status starts as a failure, so ok() is false at once; m_statement stays
    // null, which sqlite3_finalize accepts.
    m_status = m_db ? sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) : SQLITE_MISUSE;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::ok() const
{
    return m_status == SQLITE_OK || m_status == SQLITE_ROW || m_status == SQLITE_DONE;
}

// Parameters count from 1 here, while the columns of the getters count from 0.
void SqliteStatement::bind(int i, qint64 v)
{
    keep(sqlite3_bind_int64(m_statement, i, v));
}

void SqliteStatement::bind(int i, double v)
{
    keep(sqlite3_bind_double(m_statement, i, v));
}

void SqliteStatement::bind(int i, const QString &v)
{
    const QByteArray text = v.toUtf8();
    // `text` ends with this call, so SQLite has to take its own copy.
    keep(sqlite3_bind_text(m_statement, i, text.constData(), int(text.size()), SQLITE_TRANSIENT));
}

bool SqliteStatement::next()
{
    // Stepping again after SQLITE_DONE would start the statement over from its first row.
    if (!ok() || m_status == SQLITE_DONE)
        return false;
    m_status = sqlite3_step(m_statement);
    return m_status == SQLITE_ROW;
}

bool SqliteStatement::run()
{
    if (!ok())
        return false;
    m_status = sqlite3_step(m_statement);
    if (m_status == SQLITE_DONE)
        m_status = sqlite3_reset(m_statement);
    return m_status == SQLITE_OK;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

int SqliteStatement::type(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QByteArray SqliteStatement::bytes(int column) const
{
    // No copy is made: the array points into SQLite's buffer, so a caller that keeps it beyond the
    // next step or this object needs a deep copy.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                   sqlite3_column_bytes(m_statement, column));
}

QString SqliteStatement::text(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        // The fewest digits that read back as the same number: 0.1 gives "0.1".
        return QString::number(sqlite3_column_double(m_statement, column), 'g', QLocale::FloatingPointShortest);
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    }
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QString SqliteStatement::error() const
{
    // The message is that of the connection's latest call, Qt's own included, so read it right
    // after the failure.
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not an SQLite connection");
}

void SqliteStatement::keep(int status)
{
    // The first failure stays, and a later bind that succeeds does not hide it; callers may check
    // once, after all binds.
    if (status != SQLITE_OK && ok())
        m_status = status;
}

} // namespace wf
