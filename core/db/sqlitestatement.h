#pragma once
#include <QByteArray>
#include <QString>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace wf {

// The SQLite connection a QSQLITE connection holds; null for any other.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
// SQLite's text for a result code (SQLITE_READONLY: "attempt to write a readonly database").
QString sqliteResultText(int code);
// How long a QSQLITE connection waits for another program's write before it gives up.
void setBusyTimeout(const QSqlDatabase &db, int ms);

// A statement on the connection Qt's driver holds, stepped through SQLite's own interface: a long
// read is much faster so, and a damaged page met halfway fails the read instead of ending it early.
class SqliteStatement
{
public:
    SqliteStatement(const QSqlDatabase &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool ok() const;
    void bind(int i, qint64 v);
    void bind(int i, double v);
    void bind(int i, const QString &v);
    // The next row: false at the end or on failure (then ok() is false).
    bool next();
    // Runs a statement that returns no rows, then makes it ready to run again with new values.
    bool run();
    qint64 integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    int type(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    // The column's text as it is stored (UTF-8), valid until the next step.
    QByteArray bytes(int column) const;
    // The column's value as text, as Qt's SQLite driver gives it: null as empty text, a real in its
    // shortest form.
    QString text(int column) const;
    int columnCount() const;
    QString columnName(int column) const;
    QString error() const;

private:
    void keep(int status);
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_status = 0;
};

} // namespace wf
