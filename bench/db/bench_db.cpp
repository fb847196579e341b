// Figures for the lesson database:
//  1. a set query plus reading all its rows, on a study table of 20,000 rows in 400 sets (the sets'
//     rows interleaved, with and without the lesson indexes);
//  2. storing 200 answers of a set at once on the calling thread against queued on an AnswerWriter:
//     the time the calling (interface) thread spends, and the time until all are in the file;
//  3. importing nwind.mdb (or the Access file given as the first argument) against mdb-export
//     printing the same tables.
#include "bench/benchfigures.h"
#include "core/db/answerwriter.h"
#include "core/import/accessimport.h"
#include "core/db/lessondb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace wf;

namespace {

using wf::bench::median;

constexpr int Sets = 400;
constexpr int RowsPerSet = 50;


bool exec(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

bool makeStudy(const QString &path, bool indexed)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && exec(q, QStringLiteral("CREATE TABLE study (id TEXT, idd TEXT, jp TEXT, fy TEXT, cn TEXT, timu TEXT, daan TEXT, "
                                         "start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"));
        ok = ok && db.transaction();
        q.prepare(QStringLiteral("INSERT INTO study VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int r = 0; ok && r < RowsPerSet; ++r) {
            for (int s = 0; ok && s < Sets; ++s) { // interleaved: a set's rows are spread over the file
                const QString n = QString::number(r + 1);
                const QVariantList values{QStringLiteral("dext%1单词").arg(s + 1), n, QStringLiteral("学生%1").arg(n),
                                          QStringLiteral("がくせい"), QStringLiteral("学生"), QStringLiteral("学生"),
                                          QStringLiteral("がくせい"), QString::number(r * 2), QString::number(r * 2 + 2),
                                          QStringLiteral("dext%1").arg(s + 1), QString(), QStringLiteral("?")};
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
                ok = q.exec();
                if (!ok)
                    std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            }
        }
        ok = ok && db.commit();
        QString error;
        if (ok && indexed && !createLessonIndexes(db, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            ok = false;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return ok;
}

QString queryPlan(const QString &path)
{
    QString plan;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plan"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid, * FROM study WHERE id = 'dext1单词'"));
        while (q.next())
            plan += q.value(3).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));
    return plan;
}

// Median time of one set query plus reading every field of every row, in microseconds.
double setQueryMicros(const QString &path, int repetitions)
{
    LessonDb db;
    if (QString error; !db.open(path, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    const QStringList fields{QStringLiteral("jp"), QStringLiteral("fy"), QStringLiteral("cn"), QStringLiteral("start"),
                             QStringLiteral("end"), QStringLiteral("sound")};
    std::vector<double> times;
    qsizetype sink = 0;
    for (int i = 0; i < repetitions; ++i) {
        const QString setId = QStringLiteral("dext%1单词").arg(QRandomGenerator::global()->bounded(Sets) + 1);
        QElapsedTimer t;
        t.start();
        db.setQuery(QStringLiteral("study"), setId);
        for (db.moveFirst(); !db.atEnd(); db.moveNext())
            for (const QString &f : fields)
                sink += db.field(f).size();
        times.push_back(t.nsecsElapsed() / 1000.0);
    }
    if (sink == 0) // the reads are used, so they cannot be left out
        std::fprintf(stderr, "no text read\n");
    return median(times);
}

double runMdbExport(const QString &access, const QStringList &tables)
{
    QElapsedTimer t;
    t.start();
    for (const QString &table : tables) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("mdb-export"), {QStringLiteral("--bin"), QStringLiteral("hex"), access, table});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "mdb-export %s failed: %s\n", qPrintable(table), p.readAllStandardError().constData());
            return -1;
        }
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    std::printf("Set query on study: %d rows in %d sets of %d, rows of a set interleaved\n", Sets * RowsPerSet, Sets, RowsPerSet);
    for (const bool indexed : {true, false}) {
        const QString path = dir.filePath(indexed ? QStringLiteral("indexed.sqlite") : QStringLiteral("plain.sqlite"));
        if (!makeStudy(path, indexed))
            return 1;
        std::printf("  %-12s query + read %d rows x 6 fields: median %8.1f us   (plan: %s)\n",
                    indexed ? "indexed" : "no index", RowsPerSet, setQueryMicros(path, indexed ? 2000 : 200),
                    qPrintable(queryPlan(path)));
    }

    {
        constexpr int Answers = 200;
        std::printf("\nStoring %d answers of a set (WAL, synchronous=NORMAL)\n", Answers);
        for (const bool queued : {false, true}) {
            const QString path = dir.filePath(queued ? QStringLiteral("queued.sqlite") : QStringLiteral("direct.sqlite"));
            if (!makeStudy(path, true))
                return 1;
            AnswerWriter writer{DataTree(dir.path())};
            LessonDb db;
            if (queued)
                db.setAnswerWriter(&writer);
            QString error;
            if (!db.open(path, {}, &error) || !db.setQuery(QStringLiteral("study"), QStringLiteral("dext1单词"), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < Answers; ++i) {
                db.moveTo(i % db.rowCount());
                db.store({{QStringLiteral("nin"), QString::number(i)}, {QStringLiteral("shuru"), QStringLiteral("正确")}});
            }
            const double callerMs = t.nsecsElapsed() / 1e6;
            while (writer.pendingCount() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            std::printf("  %-7s calling thread %8.2f ms (%6.1f us a store), all stored after %8.2f ms\n",
                        queued ? "queued" : "direct", callerMs, callerMs * 1000 / Answers, t.nsecsElapsed() / 1e6);
        }
    }

    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(WF_FIXTURE_DIR "/access/nwind.mdb");
    const QString access = dir.filePath(QStringLiteral("import.mdb"));
    if (!QFile::copy(source, access)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    QFile::setPermissions(access, QFile::ReadOwner | QFile::WriteOwner);
    std::vector<double> importTimes;
    QStringList tables;
    qint64 rows = 0;
    for (int i = 0; i < 7; ++i) {
        const QString copy = dir.filePath(QStringLiteral("import-%1.sqlite").arg(i));
        QString error;
        QElapsedTimer t;
        t.start();
        if (!importAccess(access, copy, [&](const QString &, qint64 done, qint64) { rows = done; }, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        importTimes.push_back(t.nsecsElapsed() / 1e6);
        if (tables.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tables"));
            db.setDatabaseName(copy);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
            // The Access file's own tables: not the copy's record of its source and doubts.
            while (q.next())
                if (const QString name = q.value(0).toString(); name != importSourceTable() && name != importDoubtsTable())
                    tables << name;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tables"));
    }
    const double importMs = median(importTimes);
    std::printf("\nImport of %s: %lld rows in %lld tables\n", qPrintable(QFileInfo(source).fileName()), rows, qint64(tables.size()));
    std::printf("  importAccess into SQLite:        median %8.1f ms\n", importMs);
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()) {
        std::printf("  mdb-export not installed: no comparison\n");
        return 0;
    }
    std::vector<double> exportTimes;
    for (int i = 0; i < 7; ++i)
        exportTimes.push_back(runMdbExport(access, tables));
    if (std::find(exportTimes.begin(), exportTimes.end(), -1.0) != exportTimes.end()) {
        std::printf("  mdb-export failed: no comparison\n");
        return 1;
    }
    const double exportMs = median(exportTimes);
    std::printf("  mdb-export of the same tables:   median %8.1f ms (one process per table, output discarded)\n", exportMs);
    std::printf("  ratio import / mdb-export:       %8.2f\n", exportMs > 0 ? importMs / exportMs : 0.0);
    return 0;
}
