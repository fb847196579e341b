#include "core/legacyimport.h"
#include "core/errors.h"

#include <QAtomicInt>
#include <QCoreApplication>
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
#include <csignal>
#include <sys/types.h>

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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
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

} // namespace

// The import helper program: beside the running program, or where an installation puts it.
QString importWorker()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {here + QStringLiteral("/wordfern-import"),
                                     here + QStringLiteral("/../libexec/wordfern/wordfern-import")}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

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
    QElapsedTimer sinceLine;
    sinceLine.start();
    QByteArray pending, said;
    auto readLines = [&] {
        // The Access reader may warn without end on a damaged file: only the last lines are kept.
        said += process.readAllStandardError();
        if (said.size() > 64 * 1024)
            said = said.right(4096);
        pending += process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(nl).split('\t');
            pending.remove(0, nl + 1);
            sinceLine.restart();
            if (fields.size() == 4 && fields[0] == "doubt") {
                const std::optional<ImportDoubt::Kind> kind = ImportDoubt::kindFromName(QString::fromUtf8(fields[1]));
                if (doubts && kind)
                    doubts->append({QString::fromUtf8(fields[3]), *kind, fields[2].toLongLong()});
            } else if (progress && fields.size() == 3) {
                progress(QString::fromUtf8(fields[2]), fields[0].toLongLong(), fields[1].toLongLong());
            }
        }
    };
    // waitForFinished() also says false for a process that has already ended, so the loop asks
    // for the state instead.
    bool stalled = false;
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(50);
        readLines();
        if (!stalled && sinceLine.elapsed() > stallLimitMs) {
            stalled = true;
            process.kill();
        }
    }
    readLines();
    if (!stalled && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return ended(WorkerEnd::Imported);
    if (doubts)
        doubts->clear();
    const QString shown = QDir::toNativeSeparators(accessPath);
    // The reason is the helper's last line; the Access reader may have warned before it.
    const QString reason = QString::fromUtf8(said).trimmed().section(QLatin1Char('\n'), -1);
    if (stalled) {
        fail(error, QStringLiteral("Access 数据库 %1 已损坏或不完整，无法导入（读取时长时间没有进展）。").arg(shown));
        return ended(WorkerEnd::Stalled);
    }
    if (process.exitStatus() == QProcess::NormalExit && !reason.isEmpty()) {
        fail(error, reason);
        return ended(WorkerEnd::Refused);
    }
    fail(error, QStringLiteral("Access 数据库 %1 已损坏或不完整，无法导入（读取时出错）。").arg(shown));
    return ended(WorkerEnd::Crashed);
}

DbFormat detectFormat(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return DbFormat::Missing;
    if (!info.isFile() || info.size() == 0) // SQLite would take an empty file for an empty database
        return DbFormat::Unknown;
    const SqliteAnswer answer = askSqlite(path);
    if (answer == SqliteAnswer::Database)
        return DbFormat::Sqlite;
    // Not a database SQLite can read: no connection of ours has it open, so reading its first bytes
    // is safe.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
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
    const QRegularExpression partName(QLatin1Char('^') + QRegularExpression::escape(target.fileName())
                                      + QStringLiteral("\\.(\\d+)\\.part$"));
    const QDir dir = target.absoluteDir();
    for (const QString &name : dir.entryList({target.fileName() + QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = partName.match(name);
        if (!m.hasMatch())
            continue;
        // The writer's process id is in the name: a part whose writer is gone is left from a crash.
        const pid_t writer = pid_t(m.captured(1).toLongLong());
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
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
    if (detectFormat(copy) == DbFormat::Sqlite)
        return copy;
    removeStaleImportParts(copy);
    const QString worker = importWorker();
    const bool imported = worker.isEmpty() ? importAccess(path, copy, progress, error, doubts)
                                           : importInWorker(worker, path, copy, progress, error, doubts);
    removeStaleImportParts(copy);
    if (!imported)
        return std::nullopt;
    return copy;
}

} // namespace wf
