#pragma once
#include <QString>

class QSqlDatabase;

namespace wf {

// Adds the QSQLITE connection `name` (not yet open): the one place the rules make one, so that
// every store meets SQLite through the same driver.
QSqlDatabase addSqliteConnection(const QString &name);

// How a connection opens an SQLite file: to read and write; to read only; or, when nobody can
// write the file (a read-only medium, a folder without room for SQLite's shared-memory file), as
// it stands, without locks.
enum class SqliteOpenMode { ReadWrite, ReadOnly, Immutable };

// Points a QSQLITE connection (not yet open) at `file` in that mode, with a busy timeout (5 s unless
// given).
void aimConnection(QSqlDatabase &db, const QString &file, SqliteOpenMode mode, int busyTimeoutMs = 5000);

} // namespace wf
