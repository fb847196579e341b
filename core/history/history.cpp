#include "core/history/history.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace wf {
namespace {

const char *const KindNames[] = {"choice", "dictation", "game"}; // as stored

HistoryRun::Kind kindFromName(const QString &name)
{
    for (int k = 0; k < 3; ++k)
        if (name == QLatin1String(KindNames[k]))
            return HistoryRun::Kind(k);
    return HistoryRun::Kind::Choice;
}

std::optional<Direction> directionFromStored(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    for (Direction d : AllDirections)
        if (value.toInt() == int(d))
            return d;
    return std::nullopt;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("练习历史 %1 无法保存或读取：%2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString HistoryRun::kindTitle() const
{
    switch (kind) {
    case Kind::Dictation:
        return QStringLiteral("听写单词");
    case Kind::Game:
        return QStringLiteral("无敌枪手·") + (direction ? directionWord(*direction) : QString());
    case Kind::Choice:
        break;
    }
    return direction ? directionTitle(*direction) : QString();
}

bool captureRun(const ScoredSet &set, int right, int wrong, HistoryRun *run, QString *error)
{
    run->finished = QDateTime::currentDateTimeUtc();
    run->questions = set.count;
    run->right = right;
    run->wrong = wrong;
    run->unanswered = notAnswered(set.count, right, wrong);
    run->score = scoreValue(right, wrong);
    run->answers.clear();
    ScoreSheet sheet;
    QList<ResultRow> rows;
    if (!sheet.open(set, error) || !sheet.rows(false, &rows, error))
        return false;
    for (const ResultRow &r : rows)
        run->answers.append({r.timu, r.daan, r.nin, r.shuru, r.sound, r.start, r.end});
    return true;
}

HistoryStore::HistoryStore(QString path)
    : m_path(std::move(path))
{
    static QAtomicInt counter;
    m_connection = QStringLiteral("history-%1").arg(counter.fetchAndAddRelaxed(1));
}

HistoryStore::~HistoryStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool HistoryStore::open(QString *error)
{
    if (m_ready)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.isOpen() && !db.open()) {
        if (error)
            *error = failure(m_path, db.lastError().databaseText());
        return false;
    }
    QSqlQuery q(db);
    const char *const schema[] = {
        "PRAGMA journal_mode=WAL",
        "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY, finished TEXT NOT NULL, course_key TEXT NOT NULL, "
        "course_name TEXT, kind TEXT NOT NULL, direction INTEGER, questions INTEGER, right_count INTEGER, "
        "wrong_count INTEGER, unanswered INTEGER, score INTEGER)",
        "CREATE INDEX IF NOT EXISTS runs_by_course ON runs (course_key, finished)",
        "CREATE TABLE IF NOT EXISTS answers (run_id INTEGER NOT NULL REFERENCES runs (id), position INTEGER NOT NULL, "
        "prompt TEXT, right_answer TEXT, given TEXT, verdict TEXT, sound TEXT, clip_start TEXT, clip_end TEXT, "
        "PRIMARY KEY (run_id, position))",
        // The ranking of missed questions reads only the wrong answers.
        "CREATE INDEX IF NOT EXISTS answers_by_verdict ON answers (verdict, run_id)",
    };
    for (const char *sql : schema) {
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = failure(m_path, q.lastError().databaseText());
            return false;
        }
    }
    m_ready = true;
    return true;
}

bool HistoryStore::append(HistoryRun *run, QString *error)
{
    if (!open(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        if (error)
            *error = failure(m_path, db.lastError().databaseText());
        return false;
    }
    QString problem;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO runs (finished, course_key, course_name, kind, direction, questions, "
                                 "right_count, wrong_count, unanswered, score) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        for (const QVariant &v : QVariantList{run->finished.toUTC().toString(Qt::ISODate), run->courseKey, run->courseName,
                                              QString::fromLatin1(KindNames[int(run->kind)]),
                                              run->direction ? QVariant(int(*run->direction)) : QVariant(), run->questions,
                                              run->right, run->wrong, run->unanswered, run->score})
            q.addBindValue(v);
        if (!q.exec()) {
            problem = q.lastError().databaseText();
        } else {
            const qint64 id = q.lastInsertId().toLongLong();
            QSqlQuery a(db);
            a.prepare(QStringLiteral("INSERT INTO answers VALUES (?,?,?,?,?,?,?,?,?)"));
            for (int i = 0; i < run->answers.size() && problem.isEmpty(); ++i) {
                const HistoryAnswer &ans = run->answers[i];
                for (const QVariant &v : QVariantList{id, i + 1, ans.prompt, ans.rightAnswer, ans.given, ans.verdict,
                                                      ans.sound, ans.start, ans.end})
                    a.addBindValue(v);
                if (!a.exec())
                    problem = a.lastError().databaseText();
            }
            if (problem.isEmpty())
                run->id = id;
        }
    }
    if (problem.isEmpty() && db.commit())
        return true;
    if (problem.isEmpty())
        problem = db.lastError().databaseText();
    db.rollback();
    run->id = 0;
    if (error)
        *error = failure(m_path, problem);
    return false;
}

bool HistoryStore::select(QSqlQuery *q, const QString &sql, const QVariantList &params, QString *error)
{
    if (!open(error))
        return false;
    *q = QSqlQuery(QSqlDatabase::database(m_connection, false));
    q->setForwardOnly(true);
    // A statement SQLite cannot prepare (a table gone) keeps the reason of the prepare.
    if (q->prepare(sql)) {
        for (const QVariant &p : params)
            q->addBindValue(p);
        if (q->exec())
            return true;
    }
    if (error) {
        const QSqlError e = q->lastError();
        *error = failure(m_path, e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    return false;
}

std::optional<QList<HistoryRun>> HistoryStore::runs(const QString &courseKey, int limit, QString *error)
{
    QList<HistoryRun> out;
    QSqlQuery q;
    if (!select(&q,
                QStringLiteral("SELECT id, finished, course_key, course_name, kind, direction, questions, right_count, "
                               "wrong_count, unanswered, score FROM runs WHERE course_key = ? "
                               "ORDER BY finished DESC, id DESC LIMIT ?"),
                {courseKey, limit > 0 ? limit : -1}, error))
        return std::nullopt;
    while (q.next()) {
        HistoryRun r;
        r.id = q.value(0).toLongLong();
        r.finished = QDateTime::fromString(q.value(1).toString(), Qt::ISODate).toUTC();
        r.courseKey = q.value(2).toString();
        r.courseName = q.value(3).toString();
        r.kind = kindFromName(q.value(4).toString());
        r.direction = directionFromStored(q.value(5));
        r.questions = q.value(6).toInt();
        r.right = q.value(7).toInt();
        r.wrong = q.value(8).toInt();
        r.unanswered = q.value(9).toInt();
        r.score = q.value(10).toInt();
        out.append(r);
    }
    return out;
}

std::optional<QList<MissedWord>> HistoryStore::mostMissed(const QString &courseKey, int limit, QString *error)
{
    QList<MissedWord> out;
    QSqlQuery q;
    // The clip comes from the latest run in which the question was missed (SQLite takes the bare
    // columns from the row that gives max()).
    if (!select(&q,
                QStringLiteral("SELECT a.prompt, a.right_answer, count(*) AS n, max(r.finished || printf('%020d', r.id)), "
                               "a.sound, a.clip_start, a.clip_end FROM answers a JOIN runs r ON r.id = a.run_id "
                               "WHERE r.course_key = ? AND a.verdict = ? GROUP BY a.prompt, a.right_answer "
                               "ORDER BY n DESC, 4 DESC LIMIT ?"),
                {courseKey, QStringLiteral("错误"), limit > 0 ? limit : -1}, error))
        return std::nullopt;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(4).toString(),
                    q.value(5).toString(), q.value(6).toString()});
    return out;
}

QByteArray runsAsCsv(const QList<HistoryRun> &runs)
{
    QString text = QStringLiteral("时间(UTC),课程,课程代号,练习,题目总数,正确,错误,未做,得分\r\n");
    for (const HistoryRun &r : runs) {
        const QStringList fields{r.finished.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.courseName,
                                 r.courseKey, r.kindTitle(), QString::number(r.questions), QString::number(r.right),
                                 QString::number(r.wrong), QString::number(r.unanswered), QString::number(r.score)};
        QStringList quoted;
        for (const QString &f : fields)
            quoted << csvField(f);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace wf
