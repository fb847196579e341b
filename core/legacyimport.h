#pragma once
#include <QString>
#include <functional>
#include <optional>

class QSqlDatabase;

namespace wf {

// What a database path holds, told apart by the file's first bytes. An SQLite file is recognised
// through SQLite itself, never through a second descriptor of its own.
enum class DbFormat { Missing, Sqlite, Access, Unknown };
DbFormat detectFormat(const QString &path);

// Progress of an import: the table being copied, rows copied so far and rows in all tables.
using ImportProgress = std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)>;

// Copies every table and row of a legacy Access (Jet 3, Jet 4 or ACE) file into a new SQLite file,
// text converted to UTF-8, every column stored as text. The Access file is only read. The SQLite
// file is written under importPartPath() and renamed at the end, so a failed import leaves nothing
// behind. Tables named study, lianxi and kecheng get indexes on id (and id, idd).
// This runs libmdb in the calling process; workingDatabase() runs it in a helper process instead.
bool importAccess(const QString &accessPath, const QString &sqlitePath, const ImportProgress &progress,
                  QString *error);

// Indexes for the lookups of the lesson tables, where those tables exist: study and lianxi on
// (id, idd) (which serves lookups by id alone too; on id when there is no idd), kecheng on id.
bool createLessonIndexes(const QSqlDatabase &db, QString *error);

// A stored Jet date/time (days since 1899-12-30, time of day as the fraction) as
// "yyyy-MM-dd HH:mm:ss", the form the import writes.
QString jetDateText(double days);

// The name an import writes under before the copy is complete: the copy's path, the writing
// process's id (this process when pid < 0) and ".part".
QString importPartPath(const QString &sqlitePath, qint64 pid = -1);
// Removes the parts left beside sqlitePath by imports whose process has ended (a crash).
void removeStaleImportParts(const QString &sqlitePath);

// The SQLite file to work on for a database path: the path itself when it is SQLite; for an Access
// file its copy path + ".sqlite", imported first when that copy does not exist yet. The import runs
// in the helper program wordfern-import when it is installed beside the program, so that a damaged
// Access file cannot bring the program down. Fails when the file is missing, unreadable, of an
// unknown kind or cannot be imported.
std::optional<QString> workingDatabase(const QString &path, const ImportProgress &progress, QString *error);

// The copy that workingDatabase() makes of an Access file.
inline QString importedCopyPath(const QString &accessPath) { return accessPath + QStringLiteral(".sqlite"); }

} // namespace wf
