#include "core/import/legacyimport.h"
#include "core/import/sqliteconnection.h"
#include "core/base/errors.h"
#include "core/base/atomicfile.h"
#include "core/base/regularfile.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wf {
namespace {

// What SQLite says of a file, asked through a connection of its own. SQLite shares one open file
// per database among all connections of a process, so this never disturbs the locks that another
// connection of this process holds on the same file (closing a second descriptor of our own would).
enum class SqliteAnswer { Database, NotADatabase, Unsure };

SqliteAnswer askSqlite(const QString &path)
{
    static QAtomicInt counter;
    const QString connection = QStringLiteral("detect-%1").arg(counter.fetchAndAddRelaxed(1));
    SqliteAnswer answer = SqliteAnswer::Unsure;
    {
        QSqlDatabase db = addSqliteConnection(connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA schema_version")))
                answer = SqliteAnswer::Database;
            else if (q.lastError().nativeErrorCode() == QLatin1String("26")) // SQLITE_NOTADB
                answer = SqliteAnswer::NotADatabase;
            else if (q.lastError().nativeErrorCode() == QLatin1String("5")) // SQLITE_BUSY: it is one
                answer = SqliteAnswer::Database;
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return answer;
}

// Where the import helper program is looked for: beside the running program, and where an
// installation puts it.
QStringList importWorkerCandidates()
{
    const QString here = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(here + QStringLiteral("/wordfern-import")),
            QDir::cleanPath(here + QStringLiteral("/../libexec/wordfern/wordfern-import"))};
}

} // namespace

QString importWorker()
{
    for (const QString &candidate : importWorkerCandidates()) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

namespace {

// A connection of its own to one SQLite file, removed when it goes.
class Connection
{
public:
    explicit Connection(const QString &path, bool readOnly)
        : m_name(QStringLiteral("importcopy-%1").arg(counter().fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = addSqliteConnection(m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        m_open = db.open();
    }
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString error() const { return db().lastError().databaseText(); }

private:
    static QAtomicInt &counter()
    {
        static QAtomicInt c;
        return c;
    }
    QString m_name;
    bool m_open = false;
};

// What a copy says of its Access file: whether it can be read, and its record when it has one
// (copies made before the record was kept have none).
struct CopyRecord
{
    bool readable = false;
    std::optional<ImportSource> source;
};

CopyRecord readCopyRecord(const QString &copy)
{
    CopyRecord record;
    Connection c(copy, true);
    if (!c.isOpen())
        return record;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'import_source'"))
        || !q.next())
        return record;
    record.readable = true;
    if (q.value(0).toInt() == 0)
        return record;
    if (q.exec(QStringLiteral("SELECT size, modified, sha256 FROM import_source")) && q.next())
        record.source = ImportSource{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toByteArray()};
    return record;
}

bool writeCopyRecord(const QSqlDatabase &db, const ImportSource &source, QString *error)
{
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS import_source (size INTEGER, modified INTEGER, sha256 TEXT)"))
              && q.exec(QStringLiteral("DELETE FROM import_source"))
              && q.prepare(QStringLiteral("INSERT INTO import_source VALUES (?, ?, ?)"));
    if (ok) {
        q.addBindValue(source.size);
        q.addBindValue(source.modified);
        q.addBindValue(QString::fromLatin1(source.sha256));
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().databaseText();
    return ok;
}

qint64 modifiedTime(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

bool sameSource(const ImportSource &a, const ImportSource &b)
{
    return a.size == b.size && a.modified == b.modified && a.sha256 == b.sha256;
}

// Whether the copy at `copy` is up to date with the Access file. A record that differs in the time
// only is checked by the content hash; when that agrees, the record takes the new time (when the
// copy can be written), so the file is not read through again on every open.
CopyState copyStateAt(const QString &copy, const QString &accessPath)
{
    if (!QFileInfo::exists(copy))
        return CopyState::Missing;
    const CopyRecord record = readCopyRecord(copy);
    if (!record.readable)
        return CopyState::Stale;
    const QFileInfo access(accessPath);
    const qint64 size = access.size(), modified = modifiedTime(accessPath);
    if (!record.source) {
        // Made before copies kept a record. It was made from the file as it was then: when the
        // file has not been written since (it is not newer than the copy), the copy holds what the
        // file holds, and importing again would only cost the learner time. It gets the record now,
        // so a later change of the file is seen by its size and time.
        if (modified > modifiedTime(copy))
            return CopyState::Stale;
        if (const std::optional<ImportSource> now = readImportSource(accessPath, nullptr)) {
            Connection c(copy, false);
            if (c.isOpen())
                writeCopyRecord(c.db(), *now, nullptr);
        }
        return CopyState::Current;
    }
    if (record.source->size != size)
        return CopyState::Stale;
    if (record.source->modified == modified)
        return CopyState::Current;
    const std::optional<ImportSource> now = readImportSource(accessPath, nullptr);
    if (!now || now->sha256 != record.source->sha256)
        return CopyState::Stale;
    Connection c(copy, false);
    if (c.isOpen())
        writeCopyRecord(c.db(), *now, nullptr);
    return CopyState::Current;
}

// Whether a folder can take a new file: also false for the superuser on a read-only medium.
bool canWriteIn(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString cachedCopyPath(const QString &accessPath)
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString absolute = QFileInfo(accessPath).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256).toHex().left(32);
    return cache + QStringLiteral("/wordfern/") + QString::fromLatin1(key) + QLatin1Char('-')
           + QFileInfo(accessPath).fileName() + QStringLiteral(".sqlite");
}

QString besideCopyPath(const QString &accessPath)
{
    return accessPath + QStringLiteral(".sqlite");
}

// Removes the part a helper that has ended left (killed before it could): once the helper is gone
// its lock is free, and a part still locked belongs to a writer that lives (another of that id).
void removeEndedHelpersPart(const QString &sqlitePath, qint64 pid)
{
    if (pid <= 0)
        return;
    const QString part = importPartPath(sqlitePath, pid);
    const int fd = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        for (const char *side : {"-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(side));
        QFile::remove(part);
    }
    ::close(fd); // after the unlink: the name is never there unlocked by us
}

} // namespace

namespace {

// What the import helper says while it runs: progress and doubt lines on its standard output,
// handed on as they come, and its warnings and reason on its standard error.
class HelperOutput
{
public:
    HelperOutput(QProcess &process, const ImportProgress &progress, QList<ImportDoubt> *doubts)
        : m_process(process)
        , m_progress(progress)
        , m_doubts(doubts)
    {
        m_sinceLine.start();
    }

    void read()
    {
        // The Access reader may warn without end on a damaged file: only the last lines are kept.
        m_said += m_process.readAllStandardError();
        if (m_said.size() > 64 * 1024)
            m_said = m_said.right(4096);
        m_pending += m_process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = m_pending.left(nl).split('\t');
            m_pending.remove(0, nl + 1);
            m_sinceLine.restart();
            if (fields.size() == 4 && fields[0] == "doubt") {
                const std::optional<ImportDoubt::Kind> kind = ImportDoubt::kindFromName(QString::fromUtf8(fields[1]));
                if (m_doubts && kind)
                    m_doubts->append({QString::fromUtf8(fields[3]), *kind, fields[2].toLongLong()});
            } else if (m_progress && fields.size() == 3) {
                m_progress(QString::fromUtf8(fields[2]), fields[0].toLongLong(), fields[1].toLongLong());
            }
        }
    }
    qint64 sinceLine() const { return m_sinceLine.elapsed(); }
    // The reason of a failure: the helper's last line (the Access reader may have warned before it).
    QString reason() const { return QString::fromUtf8(m_said).trimmed().section(QLatin1Char('\n'), -1); }

private:
    QProcess &m_process;
    const ImportProgress &m_progress;
    QList<ImportDoubt> *m_doubts;
    QElapsedTimer m_sinceLine;
    QByteArray m_pending, m_said;
};

// How a helper that did not import ended, and the message that says so.
WorkerEnd failedEnd(const QProcess &process, bool stalled, const QString &reason, const QString &accessPath, QString *error)
{
    const QString shown = QDir::toNativeSeparators(accessPath);
    if (stalled) {
        fail(error, QStringLiteral("Access 数据库 %1 已损坏或不完整，无法导入（读取时长时间没有进展）。").arg(shown));
        return WorkerEnd::Stalled;
    }
    if (process.exitStatus() == QProcess::NormalExit && !reason.isEmpty()) {
        fail(error, reason);
        return WorkerEnd::Refused;
    }
    fail(error, QStringLiteral("Access 数据库 %1 已损坏或不完整，无法导入（读取时出错）。").arg(shown));
    return WorkerEnd::Crashed;
}

} // namespace

// Runs the import in the helper program, so that a damaged file that makes libmdb crash, read out
// of bounds or loop ends that process only. Its progress and doubt lines are handed on as they come.
bool importInWorker(const QString &worker, const QString &accessPath, const QString &sqlitePath,
                    const ImportProgress &progress, QString *error, QList<ImportDoubt> *doubts,
                    int stallLimitMs, WorkerEnd *end)
{
    auto ended = [&](WorkerEnd how) {
        if (end)
            *end = how;
        return how == WorkerEnd::Imported;
    };
    if (doubts)
        doubts->clear();
    QProcess process;
    process.setProgram(worker);
    process.setArguments({QStringLiteral("--progress"), accessPath, sqlitePath});
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("无法启动导入程序 %1：%2").arg(QDir::toNativeSeparators(worker), process.errorString());
        return ended(WorkerEnd::NotStarted);
    }
    const qint64 pid = process.processId();
    HelperOutput output(process, progress, doubts);
    // waitForFinished() also says false for a process that has already ended, so the loop asks
    // for the state instead.
    bool stalled = false;
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(50);
        output.read();
        if (!stalled && output.sinceLine() > stallLimitMs) {
            stalled = true;
            process.kill();
        }
    }
    output.read();
    removeEndedHelpersPart(sqlitePath, pid);
    if (!stalled && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        // Its word is not enough: the copy must be there, open, and record the Access file as it is.
        if (QFileInfo(sqlitePath).isFile() && readCopyRecord(sqlitePath).source
            && copyStateAt(sqlitePath, accessPath) == CopyState::Current)
            return ended(WorkerEnd::Imported);
        if (doubts)
            doubts->clear();
        fail(error, QStringLiteral("导入程序 %1 说导入成功，却没有写出可以打开的副本 %2，Access 数据库 %3 没有导入。")
                        .arg(QDir::toNativeSeparators(worker), QDir::toNativeSeparators(sqlitePath),
                             QDir::toNativeSeparators(accessPath)));
        return ended(WorkerEnd::NoCopy);
    }
    if (doubts)
        doubts->clear();
    return ended(failedEnd(process, stalled, output.reason(), accessPath, error));
}

DbFormat detectFormat(const QString &path)
{
    bool missing = false;
    if (!isRegularFile(path, nullptr, &missing)) // a FIFO or a device would block SQLite's open
        return missing ? DbFormat::Missing : DbFormat::Unknown;
    const QFileInfo info(path);
    if (info.size() == 0) // SQLite would take an empty file for an empty database
        return DbFormat::Unknown;
    const SqliteAnswer answer = askSqlite(path);
    if (answer == SqliteAnswer::Database)
        return DbFormat::Sqlite;
    // Not a database SQLite can read: no connection of ours has it open, so reading its first bytes
    // is safe.
    QFile f;
    if (!openRegularFile(path, &f, nullptr))
        return DbFormat::Unknown;
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return DbFormat::Sqlite;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return DbFormat::Access;
    return DbFormat::Unknown;
}

QString importPartPath(const QString &sqlitePath, qint64 pid)
{
    return sqlitePath + QLatin1Char('.') + QString::number(pid < 0 ? QCoreApplication::applicationPid() : pid)
           + QStringLiteral(".part");
}

void removeStaleImportParts(const QString &sqlitePath)
{
    const QFileInfo target(sqlitePath);
    removeAbandonedFiles(target.absolutePath(), {target.fileName() + QStringLiteral(".*.part")});
}

std::optional<ImportSource> readImportSource(const QString &accessPath, QString *error)
{
    QFile file(accessPath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("无法读取 Access 数据库 %1：%2").arg(QDir::toNativeSeparators(accessPath), file.errorString()));
        return std::nullopt;
    }
    ImportSource source;
    source.size = file.size();
    source.modified = modifiedTime(accessPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (qint64 n; (n = file.read(block.data(), block.size())) > 0;)
        hash.addData(QByteArrayView(block.constData(), n));
    if (file.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("无法读取 Access 数据库 %1：%2").arg(QDir::toNativeSeparators(accessPath), file.errorString()));
        return std::nullopt;
    }
    source.sha256 = hash.result().toHex();
    return source;
}

ImportPart::ImportPart(QString accessPath, QString sqlitePath)
    : m_accessPath(std::move(accessPath))
    , m_sqlitePath(std::move(sqlitePath))
    , m_path(importPartPath(m_sqlitePath))
{
}

ImportPart::~ImportPart()
{
    if (m_lock < 0)
        return;
    if (!m_installed)
        QFile::remove(m_path);
    ::close(m_lock); // after the unlink: the name is never there unlocked
}

bool ImportPart::begin(QString *error)
{
    const std::optional<ImportSource> source = readImportSource(m_accessPath, error);
    if (!source)
        return false;
    m_source = *source;
    // A part of this name is from an earlier process with our id (its writer is gone).
    QFile::remove(m_path);
    // Made here rather than by SQLite, to hold the lock from the start; the mode is the umask's.
    m_lock = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        fail(error, QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

bool ImportPart::install(QString *error)
{
    const QString shown = QDir::toNativeSeparators(m_sqlitePath);
    {
        Connection part(m_path, false);
        QString reason = part.error();
        if (!part.isOpen() || !writeCopyRecord(part.db(), m_source, &reason))
            return fail(error, QStringLiteral("导入的数据库 %1 无法写入：%2").arg(shown, reason));
    }
    if (QFileInfo::exists(m_sqlitePath)) {
        // Another import of the same file may have finished meanwhile: its copy may be in use.
        const CopyRecord there = readCopyRecord(m_sqlitePath);
        if (there.source && sameSource(*there.source, m_source))
            return true;
        if (there.readable)
            return replaceCopy(error);
    }
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_sqlitePath).constData()) != 0)
        return fail(error, QStringLiteral("导入的数据库无法改名为 %1。").arg(shown));
    m_installed = true;
    return true;
}

namespace {

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList columns;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        while (q.next())
            columns << q.value(1).toString().toLower();
    return columns;
}

} // namespace

// The learner's answers (nin and shuru of lianxi and study) go from the old copy into the part,
// row by row matched by id and idd, and then the part takes the old copy's name.
//
// The old copy may be open in another program, which may write answers into it and has its -wal
// and -shm files mapped. It is replaced only when nobody else has it open: switching it out of WAL
// mode needs that (and folds its -wal into it, so no -wal or -shm of it is left for the new copy
// to be mistaken with). Its write lock is then held from the reading of the answers to the rename,
// so no answer goes in between. Everything is read through SQLite, never through a descriptor of
// our own, which would drop SQLite's locks on the file when closed.
bool ImportPart::replaceCopy(QString *error)
{
    const QString shown = QDir::toNativeSeparators(m_sqlitePath);
    Connection old(m_sqlitePath, false);
    QSqlQuery q(old.db());
    if (!old.isOpen() || !q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !q.next()
        || q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        return fail(error, QStringLiteral("数据库 %1 正被另一个程序使用，这次没有换成新导入的副本。").arg(shown));
    }
    q.finish();
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(error, QStringLiteral("数据库 %1 正被另一个程序使用，这次没有换成新导入的副本。").arg(shown));
    {
        Connection part(m_path, false);
        QString reason = part.error();
        bool ok = part.isOpen() && part.db().transaction();
        for (const QString table : {QStringLiteral("lianxi"), QStringLiteral("study")}) {
            if (!ok)
                break;
            const QStringList had = columnsOf(old.db(), table), has = columnsOf(part.db(), table);
            QStringList answers;
            for (const QString column : {QStringLiteral("nin"), QStringLiteral("shuru")})
                if (had.contains(column) && has.contains(column))
                    answers << column;
            if (answers.isEmpty() || !had.contains(QLatin1String("id")) || !has.contains(QLatin1String("id")))
                continue;
            const bool byIdd = had.contains(QLatin1String("idd")) && has.contains(QLatin1String("idd"));
            QStringList sets, nonEmpty;
            for (const QString &c : answers) {
                sets << QStringLiteral("\"%1\" = ?").arg(c);
                nonEmpty << QStringLiteral("\"%1\" IS NOT NULL").arg(c);
            }
            QSqlQuery read(old.db()), write(part.db());
            ok = read.exec(QStringLiteral("SELECT \"id\", %1, \"%2\" FROM \"%3\" WHERE %4")
                               .arg(byIdd ? QStringLiteral("\"idd\"") : QStringLiteral("NULL"),
                                    answers.join(QStringLiteral("\", \"")), table, nonEmpty.join(QStringLiteral(" OR "))))
                 && write.prepare(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"id\" IS ?%3")
                                      .arg(table, sets.join(QStringLiteral(", ")),
                                           byIdd ? QStringLiteral(" AND \"idd\" IS ?") : QString()));
            if (!ok)
                reason = read.lastError().isValid() ? read.lastError().databaseText() : write.lastError().databaseText();
            while (ok && read.next()) {
                int bound = 0;
                for (int i = 0; i < answers.size(); ++i)
                    write.bindValue(bound++, read.value(2 + i));
                write.bindValue(bound++, read.value(0));
                if (byIdd)
                    write.bindValue(bound++, read.value(1));
                ok = write.exec();
                if (!ok)
                    reason = write.lastError().databaseText();
            }
        }
        if (ok && !part.db().commit()) {
            ok = false;
            reason = part.db().lastError().databaseText();
        }
        if (!ok) {
            part.db().rollback();
            QSqlQuery(old.db()).exec(QStringLiteral("ROLLBACK"));
            return fail(error, QStringLiteral("无法把 %1 中的答案带到新导入的副本：%2").arg(shown, reason));
        }
    }
    const bool renamed = std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_sqlitePath).constData()) == 0;
    QSqlQuery(old.db()).exec(QStringLiteral("ROLLBACK"));
    if (!renamed)
        return fail(error, QStringLiteral("导入的数据库无法改名为 %1。").arg(shown));
    m_installed = true;
    return true;
}

QString importedCopyPath(const QString &accessPath)
{
    const QString beside = besideCopyPath(accessPath);
    if (canWriteIn(QFileInfo(beside).absolutePath()))
        return beside;
    if (QFileInfo::exists(beside) && copyStateAt(beside, accessPath) == CopyState::Current)
        return beside;
    return cachedCopyPath(accessPath);
}

CopyState importedCopyState(const QString &accessPath)
{
    return copyStateAt(importedCopyPath(accessPath), accessPath);
}

std::optional<QString> workingDatabase(const QString &path, const ImportProgress &progress, QString *error,
                                       QList<ImportDoubt> *doubts)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (detectFormat(path)) {
    case DbFormat::Sqlite:
        return path;
    case DbFormat::Missing:
        fail(error, QStringLiteral("数据库文件 %1 不存在。").arg(shown));
        return std::nullopt;
    case DbFormat::Unknown:
        fail(error, QStringLiteral("数据库文件 %1 无法读取，或者既不是 SQLite 也不是 Access 文件。").arg(shown));
        return std::nullopt;
    case DbFormat::Access:
        break;
    }
    const QString copy = importedCopyPath(path);
    removeStaleImportParts(copy);
    const CopyState state = copyStateAt(copy, path);
    if (state == CopyState::Current)
        return copy;
    // libmdb never runs in the programs' own process: a damaged file could bring them down.
    const QString worker = importWorker();
    if (worker.isEmpty()) {
        QStringList places;
        for (const QString &candidate : importWorkerCandidates())
            places << QDir::toNativeSeparators(candidate);
        fail(error, QStringLiteral("找不到导入程序 wordfern-import（查找过：%1），无法导入 Access 数据库 %2。")
                        .arg(places.join(QStringLiteral("、")), shown));
        return std::nullopt;
    }
    QDir().mkpath(QFileInfo(copy).absolutePath());
    WorkerEnd end = WorkerEnd::NotStarted;
    const bool imported = importInWorker(worker, path, copy, progress, error, doubts, ImportStallLimitMs, &end);
    removeStaleImportParts(copy);
    // What a helper left in the copy's place without the record every copy has is no copy: it
    // would be taken for one made before copies kept their record.
    if (end == WorkerEnd::NoCopy && state == CopyState::Missing && QFileInfo::exists(copy) && !readCopyRecord(copy).source)
        QFile::remove(copy);
    // A copy that could not be brought up to date is worked on as it is: it holds the learner's
    // answers, and the next open tries again.
    if (!imported && (state == CopyState::Missing || detectFormat(copy) != DbFormat::Sqlite))
        return std::nullopt;
    return copy;
}

} // namespace wf
