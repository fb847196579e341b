#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wf {

// A connection of SQLite's own on one file, closed with the object, for work that must control
// every write itself (saving a course: one transaction over two files, flushed before the commit).
// Every statement is prepared once and kept; every value is bound as text. After a failure,
// message() is SQLite's reason, reason() the same with the system's when the disk is full, and
// failure() SQLite's primary result code.
class SqliteFile
{
public:
    SqliteFile() = default;
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Opens `file` to read and write, or to read without writing a byte, waiting up to
    // `busyTimeoutMs` for another writer.
    bool open(const QString &file, bool readOnly = false, int busyTimeoutMs = 5000);
    // Reads the schema, which tells a damaged or unreadable file (or a full disk) at once; closes
    // the file when it cannot.
    bool readSchema();
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // Prepares `sql` (once: kept for the next time); false when SQLite refuses it.
    bool prepare(const QByteArray &sql);
    // Runs one statement with `params` bound in order; the rows it gives go to *rows (each value as
    // text, NULL as an empty text).
    bool exec(const QByteArray &sql, const QStringList &params = {}, std::vector<QStringList> *rows = nullptr);
    // Runs one statement once for each row of values, stopping at the first failure.
    bool execEach(const QByteArray &sql, const std::vector<QStringList> &rows);
    // Writes every changed page of the open transaction to the disk without committing it, so that a
    // full disk shows before the commit, not in it.
    bool flush();
    // Ends a transaction that is still open (after a failure) without a word.
    void rollBack();
    // The rows the last statement changed.
    int changes() const;
    QString reason() const;
    QString message() const { return m_message; }
    int failure() const { return m_code & 0xff; }

private:
    sqlite3_stmt *statement(const QByteArray &sql);
    void keepReason();

    sqlite3 *m_db = nullptr;
    QString m_message;
    int m_code = 0, m_systemError = 0;
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> m_statements;
};

} // namespace wf
