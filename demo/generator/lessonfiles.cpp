#include "lessonfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

#include "core/db/lessonschema.h"
#include "core/import/sqliteconnection.h"
#include "core/maker/questionsets.h"

namespace demo {
namespace {


// Opens a fresh SQLite file, runs `fill` inside one transaction and closes the file again.
bool writeDatabase(const QString &path, const std::function<bool(QSqlDatabase &, QString *)> &fill, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    const QString connection = QStringLiteral("demo-") + QFileInfo(path).fileName();
    bool ok = false;
    {
        QSqlDatabase db = wf::addSqliteConnection(connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = QStringLiteral("cannot create %1: %2").arg(path, db.lastError().text());
        } else {
            db.transaction();
            ok = fill(db, error);
            ok = ok && db.commit();
            if (!ok && error->isEmpty())
                *error = QStringLiteral("%1: %2").arg(path, db.lastError().text());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    *error = QStringLiteral("%1: %2").arg(sql, q.lastError().text());
    return false;
}

// CREATE TABLE with every column as TEXT, and the two indexes on id and (id, idd).
bool createTable(QSqlQuery &q, const QString &table, const QStringList &columns, QString *error)
{
    QStringList defs;
    for (const QString &c : columns)
        defs << QLatin1Char('"') + c + QStringLiteral("\" TEXT");
    return exec(q, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", "))), error)
        && exec(q, QStringLiteral("CREATE INDEX %1_id ON %1 (id)").arg(table), error)
        && exec(q, QStringLiteral("CREATE INDEX %1_id_idd ON %1 (id, idd)").arg(table), error);
}

// A prepared INSERT of all columns; `row` binds the values in column order.
bool insertRows(QSqlDatabase &db, const QString &table, const QStringList &columns,
                const QList<QStringList> &rows, QString *error)
{
    QSqlQuery q(db);
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            q.bindValue(int(i), row[i]);
        if (!q.exec()) {
            *error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    return true;
}

} // namespace

bool writeWordDatabase(const QString &path, const QList<Course> &courses, QString *error)
{
    const QStringList &study = wf::studyColumns();
    const QStringList &kecheng = wf::courseColumns();
    QList<QStringList> studyRows, courseRows, accentRows;
    for (const Course &c : courses) {
        courseRows << QStringList{c.list, c.name, c.key, c.time};
        const auto addSet = [&](const QString &setWord, const QList<Entry> &entries) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                const Entry &e = entries[i];
                // The dictation shows the meaning (timu) and expects the Japanese writing (daan).
                studyRows << QStringList{c.key + setWord, QString::number(i + 1), e.jp, e.fy, e.cn, e.cn, e.jp,
                                         QString::number(e.start), QString::number(e.end), c.key,
                                         wf::notAnswered(), wf::noVerdict()};
            }
        };
        addSet(wf::studySetWords()[0], c.words);
        for (const Entry &e : c.words)
            if (!e.accent.isEmpty())
                accentRows << QStringList{wf::wordSetId(c.key), e.jp, e.fy, e.accent};
        addSet(wf::studySetWords()[1], c.text);
    }
    return writeDatabase(
        path,
        [&](QSqlDatabase &db, QString *err) {
            QSqlQuery q(db);
            return createTable(q, wf::lessontable::Study, study, err)
                && exec(q, QStringLiteral("CREATE TABLE kecheng (id TEXT, kecheng TEXT, kb TEXT, time TEXT)"), err)
                && insertRows(db, wf::lessontable::Study, study, studyRows, err)
                && insertRows(db, wf::lessontable::Courses, kecheng, courseRows, err)
                && exec(q, wf::accentTableStatements().at(0), err) && exec(q, wf::accentTableStatements().at(1), err)
                && insertRows(db, wf::lessontable::Accents, wf::accentColumns(), accentRows, err);
        },
        error);
}

bool writePracticeDatabase(const QString &path, const QList<Course> &courses, QString *error)
{
    const QStringList &lianxi = wf::practiceColumns();
    QList<QStringList> rows;
    for (const Course &c : courses) {
        std::vector<wf::ChoiceWord> words;
        for (const Entry &e : c.words)
            words.push_back({e.jp, e.cn});
        for (const wf::Direction direction : wf::AllDirections)
            for (const wf::ChoiceQuestion &q : wf::buildQuestions(c.key, words, direction)) {
                const Entry &word = c.words[q.word];
                rows << QStringList{wf::questionSetId(c.key, direction), q.idd, q.timu, q.options[0],
                                    q.options[1], q.options[2], q.options[3], q.xuanxiang, q.daan,
                                    QString::number(word.start), QString::number(word.end), c.key,
                                    wf::notAnswered(), wf::noVerdict()};
            }
    }
    return writeDatabase(
        path,
        [&](QSqlDatabase &db, QString *err) {
            QSqlQuery q(db);
            return createTable(q, wf::lessontable::Practice, lianxi, err)
                && insertRows(db, wf::lessontable::Practice, lianxi, rows, err);
        },
        error);
}

} // namespace demo
