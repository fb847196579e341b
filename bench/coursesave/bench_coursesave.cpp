// Saving a made course into a copy of the demo data tree beside the program: its recording copied
// into music/, its rows into the word database, its question sets of three directions into the
// practice database. Prints the time of each save, new courses and a correction of one, for 500
// words (the figure to keep under 300 ms) and for 20,000 words (the most a course takes); then the
// 20,000 words' save against the sqlite3 shell writing the same rows into a fresh copy of the tree,
// one transaction per database (the ratio to keep at most 1.2).
// Usage: bench_coursesave
#include "bench/benchfigures.h"
#include "core/base/datatree.h"
#include "core/maker/coursewriter.h"
#include "core/maker/wordsource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace wf;

namespace {

using wf::bench::median;

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + f.fileName();
        if (f.isDir() ? !copyFolder(f.filePath(), target) : !QFile::copy(f.filePath(), target))
            return false;
    }
    return true;
}

CourseDraft draftOf(int words, const QString &key, const QString &recording)
{
    CourseDraft d;
    d.name = d.key = key;
    d.recording = recording;
    for (int i = 0; i < words; ++i) {
        DraftRow r;
        r.jp = QStringLiteral("単語%1").arg(i);
        r.fy = QStringLiteral("たんご");
        r.cn = QStringLiteral("词%1").arg(i % 400);
        r.start = i * 1.5;
        r.end = i * 1.5 + 1.0;
        d.rows.push_back(r);
    }
    return d;
}

bool copyTree(const QString &demo, const QString &to)
{
    for (const char *folder : {"data", "pic", "music"})
        if (!copyFolder(demo + QLatin1Char('/') + QLatin1String(folder), to + QLatin1Char('/') + QLatin1String(folder)))
            return false;
    return true;
}

// The rows of `table` whose column `column` matches `pattern`, as one SQL script of INSERTs.
QByteArray insertsOf(const QString &file, const QString &table, const QString &column, const QString &pattern)
{
    QByteArray script;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE ?").arg(table, column));
        q.addBindValue(pattern);
        q.exec();
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << QLatin1Char('\'') + q.value(c).toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            script += QStringLiteral("INSERT INTO %1 VALUES (%2);\n").arg(table, values.join(QLatin1Char(','))).toUtf8();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return script;
}

// Runs one script in the sqlite3 shell on `file`, in one transaction; milliseconds, -1 on failure.
double shellMs(const QString &file, const QByteArray &script)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file});
    p.write("BEGIN IMMEDIATE;\n" + script + "COMMIT;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString demo = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    if (!copyTree(demo, dir.path())) {
        std::fprintf(stderr, "no demo data tree beside the program\n");
        return 1;
    }
    const DataTree tree(dir.path());
    const QString recording = tree.path(QStringLiteral("music/dext1.mp3"));

    for (const int words : {500, MaxCourseRows}) {
        std::vector<double> fresh;
        const int runs = words > 1000 ? 2 : 7;
        QString notice, error;
        for (int run = 0; run < runs; ++run) {
            const CourseDraft d = draftOf(words, QStringLiteral("bench%1x%2").arg(words).arg(run), recording);
            QElapsedTimer t;
            t.start();
            if (!saveCourse(tree, d, &notice, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            fresh.push_back(t.nsecsElapsed() / 1e6);
        }
        CourseDraft correction = draftOf(words, QStringLiteral("bench%1x0").arg(words), QString());
        correction.sound = correction.key;
        correction.rows.front().start += 0.25;
        QElapsedTimer t;
        t.start();
        if (!saveCourse(tree, correction, &notice, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double corrected = t.nsecsElapsed() / 1e6;
        std::printf("%5d words, 3 x %d questions: new course median %.1f ms (best %.1f, worst %.1f, %d runs); "
                    "correction %.1f ms\n",
                    words, words, median(fresh), *std::min_element(fresh.begin(), fresh.end()),
                    *std::max_element(fresh.begin(), fresh.end()), runs, corrected);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::printf("sqlite3 not installed: no comparison\n");
        return 0;
    }
    std::vector<double> saves, shells;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir saved, shell;
        if (!copyTree(demo, saved.path()) || !copyTree(demo, shell.path()))
            return 1;
        const DataTree savedTree(saved.path()), shellTree(shell.path());
        const CourseDraft d = draftOf(MaxCourseRows, QStringLiteral("same"), recording);
        QString notice, error;
        QElapsedTimer t;
        t.start();
        if (!saveCourse(savedTree, d, &notice, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        saves.push_back(t.nsecsElapsed() / 1e6);
        const QByteArray words = insertsOf(savedTree.wordDatabase(), QStringLiteral("kecheng"), QStringLiteral("kb"), d.key)
            + insertsOf(savedTree.wordDatabase(), QStringLiteral("study"), QStringLiteral("id"), d.key + QLatin1Char('%'));
        const QByteArray practice = insertsOf(savedTree.practiceDatabase(), QStringLiteral("lianxi"), QStringLiteral("id"), d.key + QLatin1Char('%'));
        const QString copied = shellTree.path(QStringLiteral("music/same.mp3"));
        QElapsedTimer s;
        s.start();
        const bool ok = QFile::copy(recording, copied) && shellMs(shellTree.practiceDatabase(), practice) >= 0
                        && shellMs(shellTree.wordDatabase(), words) >= 0;
        if (!ok)
            return 1;
        shells.push_back(s.nsecsElapsed() / 1e6);
    }
    std::printf("%5d words against the sqlite3 shell writing the same rows (and copying the recording): "
                "save median %.1f ms, shell median %.1f ms, ratio %.2f (target at most 1.2)\n",
                MaxCourseRows, median(saves), median(shells), median(saves) / median(shells));
    return 0;
}
