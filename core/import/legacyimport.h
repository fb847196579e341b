#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/import/importdoubts.h"

class QSqlDatabase;

namespace wf {

// Progress of an import: the table being copied, rows copied so far and rows in all tables.
using ImportProgress = std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)>;

// What a database path holds, told apart by the file's first bytes. An SQLite file is recognised
// through SQLite itself, never through a second descriptor of its own.
enum class DbFormat { Missing, Sqlite, Access, Unknown };
DbFormat detectFormat(const QString &path);

// How a run of the import helper ended. NoCopy: it said it had imported, yet left no copy that
// opens.
enum class WorkerEnd { Imported, Refused, Crashed, Stalled, NotStarted, NoCopy };

// A helper that writes no line for this long is taken to be stuck in a damaged file and is ended.
constexpr int ImportStallLimitMs = 60 * 1000;

// Runs importAccess() in the helper program `worker` (wordfern-import), handing on its progress
// and doubts. A helper that crashes or stays silent for stallLimitMs is reported as a damaged file;
// one that ends well is believed only when the copy is there and opens. However the helper ended,
// the part it wrote is gone once it has (a part another process holds locked aside). *end, when
// given, tells which of these happened.
bool importInWorker(const QString &worker, const QString &accessPath, const QString &sqlitePath,
                    const ImportProgress &progress, QString *error, QList<ImportDoubt> *doubts = nullptr,
                    int stallLimitMs = ImportStallLimitMs, WorkerEnd *end = nullptr);
// The helper beside the running program or where an installation puts it; empty when there is none.
QString importWorker();

// What a copy records of the Access file it was made from, in its table import_source.
struct ImportSource
{
    qint64 size = -1;
    qint64 modified = 0; // milliseconds since 1970-01-01 UTC
    QByteArray sha256;   // of the whole file, in hexadecimal
};
// The size, time and content hash of an Access file (read in blocks).
std::optional<ImportSource> readImportSource(const QString &accessPath, QString *error);

// The name an import writes under before the copy is complete: the copy's path, the writing
// process's id (this process when pid < 0) and ".part".
QString importPartPath(const QString &sqlitePath, qint64 pid = -1);
// Removes the parts beside sqlitePath that their writer left (killed before it could): parts that
// nobody holds a lock on and that are older than a minute. A part being written is locked.
void removeStaleImportParts(const QString &sqlitePath);

// The part file of one import, from its making until it becomes the copy or goes.
class ImportPart
{
public:
    ImportPart(QString accessPath, QString sqlitePath);
    ~ImportPart(); // removes the part unless it became the copy
    ImportPart(const ImportPart &) = delete;
    ImportPart &operator=(const ImportPart &) = delete;

    // Records what the Access file is now, makes the (empty) part and locks it with flock for as
    // long as this object lives; the lock is a descriptor of its own, closed only after SQLite has
    // closed the part.
    bool begin(QString *error);
    QString path() const { return m_path; }
    // Writes the record of the Access file into the part and renames the part over the copy. When
    // a copy is there already: a copy of the same file that another import finished meanwhile is
    // kept; an older copy is replaced, after the learner's answers in it have been carried over.
    // An older copy that another connection has open stays (it may be written to): then false.
    bool install(QString *error);

private:
    bool replaceCopy(QString *error);

    QString m_accessPath, m_sqlitePath, m_path;
    ImportSource m_source;
    int m_lock = -1;
    bool m_installed = false;
};

// Whether the copy of an Access file is up to date with it.
enum class CopyState { Missing, Current, Stale };
CopyState importedCopyState(const QString &accessPath);

// The SQLite file to work on for a database path: the path itself when it is SQLite; for an Access
// file its copy (importedCopyPath()), imported first when there is none or when the Access file has
// changed since (then the old copy stays in use until the new one is complete, and when the new
// import fails). The import runs in the helper program wordfern-import, found beside the program or
// in ../libexec/wordfern, so that a damaged Access file cannot bring the program down; without the
// helper nothing is imported. Fails when the file is missing, unreadable, of an unknown kind or
// cannot be imported. An import made now puts its doubts into *doubts (they stay in the copy for
// later opens too).
std::optional<QString> workingDatabase(const QString &path, const ImportProgress &progress, QString *error,
                                       QList<ImportDoubt> *doubts = nullptr);

// Where workingDatabase() keeps the copy of an Access file: beside it (same name + ".sqlite") when
// its folder can be written or such a copy is there and up to date; otherwise in the user's cache
// folder ($XDG_CACHE_HOME/wordfern), named from a hash of the file's absolute path.
QString importedCopyPath(const QString &accessPath);

} // namespace wf
