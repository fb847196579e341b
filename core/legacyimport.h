#pragma once
#include <QList>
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

// Rows of one imported table whose values the import doubts: the file states no checksum, so a
// damaged cell may still be read; these are the ones that cannot be real. Kinds:
// - BadText: text that is not valid UTF-8 after the conversion, or holds U+FFFD, a control
//   character other than tab, line feed and carriage return (U+0000-U+001F, U+007F-U+009F) or a
//   Unicode noncharacter (U+FDD0-U+FDEF, U+xxFFFE, U+xxFFFF);
// - BadDate: a date/time before the year 100 or after 9999, or not a number;
// - TooLong: text longer than its column's declared number of characters, or binary data longer
//   than its column's bytes;
// - LostData: a long text or OLE object whose row points to a page that holds no long values or
//   to a row that page does not have;
// - MissingKey: no value in a column of the primary key or of an index that requires one.
// A row with several such cells of one kind counts once for that kind.
struct ImportDoubt
{
    enum Kind { BadText, BadDate, TooLong, LostData, MissingKey };
    static constexpr int KindCount = 5;
    QString table;
    Kind kind = BadText;
    qint64 rows = 0;

    // The learner's message, e.g. "表 Orders：3 行有无法解读的文字".
    QString text() const;
    // The name of the kind as the copy and the import helper write it ("text", "date", "length",
    // "lost", "key").
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString &name);
    bool operator==(const ImportDoubt &) const = default;
};

// Text that real text does not hold, as BadText describes (a QString from invalid UTF-8 holds U+FFFD).
bool isDoubtfulText(const QString &text);

// The table of an imported copy that keeps its doubts (tbl, kind, rows); it exists only when there
// are doubts.
inline QString importDoubtsTable() { return QStringLiteral("import_doubts"); }
// The table of a copy that records the Access file it was made from (see ImportSource).
inline QString importSourceTable() { return QStringLiteral("import_source"); }

// What the programs say of an Access file imported with doubts: the file and every doubt, in one
// line; empty when there are none.
QString importDoubtsMessage(const QString &accessPath, const QList<ImportDoubt> &doubts);

// The doubts kept in an imported copy; none for a clean copy or a file that is no copy.
QList<ImportDoubt> readImportDoubts(const QSqlDatabase &db);
QList<ImportDoubt> readImportDoubts(const QString &sqlitePath);

// Copies every table and row of a legacy Access (Jet 3, Jet 4 or ACE) file into a new SQLite file,
// text converted to UTF-8, every column stored as text. The Access file is only read. The SQLite
// file is written under importPartPath() and renamed at the end, so a failed import leaves nothing
// behind (see ImportPart); the copy records the Access file's size, time and hash in its table
// import_source. Tables named study, lianxi and kecheng get indexes on id (and id, idd).
// What the file states of itself is checked: every user table of its catalogue is copied (system
// tables never are) and every table gives the number of rows its definition states, or the import
// fails naming the table. Cells that cannot be real (see ImportDoubt) are copied as read and
// counted: the counts go into *doubts and into the copy's importDoubtsTable().
// This runs libmdb in the calling process; workingDatabase() runs it in a helper process instead.
bool importAccess(const QString &accessPath, const QString &sqlitePath, const ImportProgress &progress,
                  QString *error, QList<ImportDoubt> *doubts = nullptr);

// How a run of the import helper ended.
enum class WorkerEnd { Imported, Refused, Crashed, Stalled, NotStarted };

// A helper that writes no line for this long is taken to be stuck in a damaged file and is ended.
constexpr int ImportStallLimitMs = 60 * 1000;

// Runs importAccess() in the helper program `worker` (wordfern-import), handing on its progress
// and doubts. A helper that crashes or stays silent for stallLimitMs is reported as a damaged file;
// *end, when given, tells which of these happened.
bool importInWorker(const QString &worker, const QString &accessPath, const QString &sqlitePath,
                    const ImportProgress &progress, QString *error, QList<ImportDoubt> *doubts = nullptr,
                    int stallLimitMs = ImportStallLimitMs, WorkerEnd *end = nullptr);
// The helper beside the running program or where an installation puts it; empty when there is none.
QString importWorker();

// Indexes for the lookups of the lesson tables, where those tables exist: study and lianxi on
// (id, idd) (which serves lookups by id alone too; on id when there is no idd), kecheng on id.
bool createLessonIndexes(const QSqlDatabase &db, QString *error);

// A stored Jet date/time (days since 1899-12-30, time of day as the fraction) as
// "yyyy-MM-dd HH:mm:ss", the form the import writes.
QString jetDateText(double days);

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
