/*
 * Runs SQL on one SQLite file through a connection it owns. open() makes the connection and
 * readSchema() proves the file readable; statement() then prepares each SQL text once, and exec()
 * and execEach() bind, step and reset what it returns. Failures are copied into m_message, m_code
 * and m_systemError, so reason() can still answer after close() has dropped the connection.
 */
#include "core/db/sqlitefile.h"

#include <QFile>
#include <cerrno>
#include <sqlite3.h>

namespace wf {
SqliteFile::~SqliteFile()
{
    close();
}

void SqliteFile::close()
{
    // Statements are finalized before their connection, since sqlite3_close_v2 would keep it alive
    // while one remains. A second close() finds an empty list and a null m_db.
    for (auto &s : m_statements)
        sqlite3_finalize(s.second);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteFile::keepReason()
{
    m_message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    m_code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
    m_systemError = m_db ? sqlite3_system_errno(m_db) : 0;
}

QString SqliteFile::reason() const
{
    // The low byte is the primary code. A write error such as 778 (SQLITE_IOERR_WRITE) gives 10,
    // SQLITE_IOERR, so a full disk met that way is recognised by ENOSPC instead.
    if ((m_code & 0xff) == SQLITE_FULL || m_systemError == ENOSPC)
        return QStringLiteral("磁盘空间不足（%1）").arg(m_message);
    return m_message;
}

int SqliteFile::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool SqliteFile::open(const QString &file, bool readOnly, int busyTimeoutMs)
{
    close();
    // Without SQLITE_OPEN_CREATE a missing file fails instead of being created. With NOMUTEX two
    // threads must not use the connection at once.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails: the reason is read from it
        // before close() frees it.
        keepReason();
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

bool SqliteFile::readSchema()
{
    if (!m_db) // the reason the open failed stays
        return false;
    // Opening alone does not read the file's content; this query makes SQLite do it.
    if (exec("SELECT count(*) FROM sqlite_master"))
        return true;
    close();
    return false;
}

sqlite3_stmt *SqliteFile::statement(const QByteArray &sql)
{
    if (!m_db)
        return nullptr;
    for (auto &s : m_statements)
        if (s.first == sql)
            return s.second;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        keepReason();
        return nullptr;
    }
    m_statements.emplace_back(sql, st);
    return st;
}

bool SqliteFile::prepare(const QByteArray &sql)
{
    if (statement(sql))
        return true;
    keepReason();
    return false;
}

bool SqliteFile::exec(const QByteArray &sql, const QStringList &params, std::vector<QStringList> *rows)
{
    sqlite3_stmt *st = statement(sql);
    if (!st) {
        keepReason();
        return false;
    }
    // Parameters count from 1, and the length is in bytes, two for each UTF-16 unit.
    for (qsizetype i = 0; i < params.size(); ++i)
        sqlite3_bind_text16(st, int(i + 1), params[i].utf16(), int(params[i].size() * 2), SQLITE_TRANSIENT);
    int status;
    while ((status = sqlite3_step(st)) == SQLITE_ROW) {
        // Without `rows` the stepping still goes on, so that the statement runs to its end.
        if (!rows)
            continue;
        QStringList row;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(st, c));
            row << (text ? QString::fromUtf16(text, sqlite3_column_bytes16(st, c) / 2) : QString());
        }
        rows->push_back(std::move(row));
    }
    if (status != SQLITE_DONE)
        keepReason();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return status == SQLITE_DONE;
}

bool SqliteFile::execEach(const QByteArray &sql, const std::vector<QStringList> &rows)
{
    sqlite3_stmt *st = statement(sql);
    int status = st ? SQLITE_OK : SQLITE_ERROR;
    for (size_t r = 0; status == SQLITE_OK && r < rows.size(); ++r) {
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            const QString &v = rows[r][i];
            // SQLITE_STATIC binds without a copy: `rows` outlives the loop, and the bindings are
            // cleared before returning.
            sqlite3_bind_text16(st, int(i + 1), v.utf16(), int(v.size() * 2), SQLITE_STATIC);
        }
        status = sqlite3_step(st);
        status = status == SQLITE_DONE ? sqlite3_reset(st) : status;
    }
    if (status != SQLITE_OK)
        keepReason();
    if (st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    return status == SQLITE_OK;
}

bool SqliteFile::flush()
{
    const int status = sqlite3_db_cacheflush(m_db);
    if (status == SQLITE_OK)
        return true;
    // The flush tells its failure by its result alone.
    m_message = QString::fromUtf8(sqlite3_errstr(status));
    m_code = status;
    m_systemError = m_db ? sqlite3_system_errno(m_db) : 0;
    return false;
}

void SqliteFile::rollBack()
{
    // Autocommit is off only inside a transaction, so no ROLLBACK is sent when SQLite has already
    // ended it itself.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace wf
