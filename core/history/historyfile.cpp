#include "core/history/historyfile.h"
#include "core/history/shadowingattempts.h"
#include "core/base/errors.h"
#include "core/import/sqliteconnection.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace wf {
namespace {

int sqliteCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff; // extended codes keep the primary one in the low byte
    return ok ? code : -1;
}

// SQLITE_CANTOPEN 14: a file (or its journal) that cannot be opened for writing.
bool isCantOpen(const QSqlError &e)
{
    return sqliteCode(e) == 14;
}

bool run(QSqlQuery &q, const QString &sql, QSqlError *problem)
{
    if (q.exec(sql))
        return true;
    *problem = q.lastError();
    return false;
}

} // namespace

bool beginWriting(const QSqlDatabase &db, QSqlError *problem)
{
    QSqlQuery q(db);
    QSqlError ignored;
    return run(q, QStringLiteral("BEGIN IMMEDIATE"), problem ? problem : &ignored);
}

QString historyFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("练习历史 %1 无法保存或读取：%2").arg(QDir::toNativeSeparators(path), reason);
}

QString sqlReason(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// SQLITE_CORRUPT 11, SQLITE_NOTADB 26.
bool isDamage(const QSqlError &e)
{
    const int code = sqliteCode(e);
    return code == 11 || code == 26;
}

// SQLITE_BUSY 5, SQLITE_LOCKED 6.
bool isLocked(const QSqlError &e)
{
    const int code = sqliteCode(e);
    return code == 5 || code == 6;
}

// SQLITE_FULL 13, SQLITE_IOERR 10.
bool isNoRoom(const QSqlError &e)
{
    const int code = sqliteCode(e);
    return code == 13 || code == 10;
}

// SQLITE_READONLY 8.
bool isReadOnly(const QSqlError &e)
{
    return sqliteCode(e) == 8;
}


bool claimOnce(QSqlDatabase db, const QString &once, bool *already, QSqlError *problem)
{
    *already = false;
    if (once.isEmpty())
        return true;
    QSqlQuery q(db);
    // Writes applied from a journal, so that applying it again stores none of them twice. Made here,
    // inside a write that holds the lock already: a file opened only to be read is never written.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS applied_writes (once TEXT PRIMARY KEY)"))) {
        *problem = q.lastError();
        return false;
    }
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO applied_writes (once) VALUES (?)"));
    q.addBindValue(once);
    if (!q.exec()) {
        *problem = q.lastError();
        return false;
    }
    *already = q.numRowsAffected() == 0;
    return true;
}

QString askedWordSql()
{
    // An answer keeps the question's prompt (timu) and right answer (daan); which of them is the
    // word depends on the exercise:
    //   看词义选单词 (choice and game):  prompt the meaning, right answer the word;
    //   看单词选词义 (choice and game):  prompt the word, right answer the meaning;
    //   听读音选单词 (choice and game):  prompt one sentence for every question, right answer the word;
    //   听写单词:                        prompt the meaning, right answer the word as written.
    return QStringLiteral("CASE WHEN r.kind <> 'dictation' AND r.direction = 1 THEN a.prompt ELSE a.right_answer END");
}

QString answersAsReviewsSql()
{
    // A run's time is stored as ISO text in UTC ("2026-11-01T09:00:00Z"), which strftime reads.
    return QStringLiteral("SELECT r.course_key AS course, %1 AS word, CAST(strftime('%s', r.finished) AS INTEGER) AS reviewed_at, "
                          "CASE WHEN a.verdict = '正确' THEN 3 ELSE 1 END AS rating "
                          "FROM answers a JOIN runs r ON r.id = a.run_id "
                          "WHERE a.verdict IN ('正确', '错误') AND %1 <> '' AND strftime('%s', r.finished) IS NOT NULL "
                          "ORDER BY r.finished, r.id, a.position")
        .arg(askedWordSql());
}

HistoryFile::HistoryFile(QString path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_busyTimeoutMs(busyTimeoutMs)
{
    static QAtomicInt counter;
    m_connection = QStringLiteral("history-%1").arg(counter.fetchAndAddRelaxed(1));
}

HistoryFile::~HistoryFile()
{
    close();
}

QSqlDatabase HistoryFile::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void HistoryFile::close()
{
    m_open = m_prepared = m_tallied = false;
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool HistoryFile::connect(SqliteOpenMode mode, QSqlError *problem)
{
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : addSqliteConnection(m_connection);
    if (!db.isOpen())
        aimConnection(db, m_path, mode, m_busyTimeoutMs);
    if (!db.isOpen() && !db.open()) {
        *problem = db.lastError();
        return false;
    }
    return true;
}

bool HistoryFile::open(QSqlError *problem)
{
    if (m_prepared)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (connect(SqliteOpenMode::ReadWrite, problem) && prepare(problem)) {
        m_open = m_prepared = true;
        return true;
    }
    close();
    return false;
}

bool HistoryFile::openForReading(QSqlError *problem)
{
    if (m_open)
        return true;
    if (connect(SqliteOpenMode::ReadWrite, problem) && prepare(problem)) {
        m_open = m_prepared = true;
        return true;
    }
    close();
    if (!isReadOnly(*problem) && !isCantOpen(*problem))
        return false;
    // What a file that may not be written holds can still be read: read-only, else (a folder
    // without room for the shared-memory file) as it stands.
    for (SqliteOpenMode mode : {SqliteOpenMode::ReadOnly, SqliteOpenMode::Immutable}) {
        if (connect(mode, problem)) {
            QSqlQuery q(database());
            if (run(q, QStringLiteral("SELECT count(*) FROM sqlite_master"), problem)) {
                m_open = true;
                return true;
            }
        }
        close();
    }
    return false;
}

bool HistoryFile::openToRead(QSqlError *problem)
{
    if (m_open)
        return true;
    for (SqliteOpenMode mode : {SqliteOpenMode::ReadOnly, SqliteOpenMode::Immutable}) {
        if (connect(mode, problem)) {
            QSqlQuery q(database());
            if (run(q, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'missed_words'"),
                    problem)
                && q.next()) {
                m_tallied = q.value(0).toInt() > 0;
                m_open = true;
                return true;
            }
        }
        close();
    }
    return false;
}

// The tally of misses (table `missed_words`): one row for each word of a course answered wrong, with
// how often, the key of its latest miss and that miss's clip, and its latest meaning. A trigger on
// `answers` keeps it as answers are written (by any program), so that the ranking of the most
// missed words reads a row per word instead of every miss. A file made before the tally gets it
// once, from its answers. Keys have a fixed width and order the misses in time: the run's moment
// and id (`latest`), then the place in the run (`clip_key`, `meaning_key`).
bool HistoryFile::prepareMissedTally(QSqlQuery &q, QSqlError *problem)
{
    const QString present = QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'missed_words_tally'");
    if (!run(q, present, problem))
        return false;
    if (q.next())
        return true;
    const QString word = askedWordSql().replace(QStringLiteral("a."), QStringLiteral("NEW."));
    const QString meaning = QStringLiteral("CASE WHEN r.kind = 'dictation' OR r.direction = 0 THEN NEW.prompt "
                                           "WHEN r.direction = 1 THEN NEW.right_answer END");
    const QString moment = QStringLiteral("coalesce(CAST(strftime('%s', r.finished) AS INTEGER), 0)");
    const QString upsert = QStringLiteral(
        "INSERT INTO missed_words (course_key, word, misses, latest, clip_key, sound, clip_start, clip_end, meaning, meaning_key) "
        "SELECT r.course_key, %1, 1, printf('%020d%020d', %3, r.id), printf('%020d%020d%010d', %3, r.id, NEW.position), "
        "  NEW.sound, NEW.clip_start, NEW.clip_end, %2, "
        "  CASE WHEN %2 <> '' THEN printf('%020d%020d%010d', %3, r.id, NEW.position) END "
        "FROM runs r WHERE r.id = NEW.run_id "
        "ON CONFLICT (course_key, word) DO UPDATE SET misses = misses + 1, latest = max(latest, excluded.latest), "
        "  clip_key = max(clip_key, excluded.clip_key), "
        "  sound = CASE WHEN excluded.clip_key > clip_key THEN excluded.sound ELSE sound END, "
        "  clip_start = CASE WHEN excluded.clip_key > clip_key THEN excluded.clip_start ELSE clip_start END, "
        "  clip_end = CASE WHEN excluded.clip_key > clip_key THEN excluded.clip_end ELSE clip_end END, "
        "  meaning = CASE WHEN excluded.meaning_key > coalesce(meaning_key, '') THEN excluded.meaning ELSE meaning END, "
        "  meaning_key = CASE WHEN excluded.meaning_key > coalesce(meaning_key, '') THEN excluded.meaning_key ELSE meaning_key END")
                                 .arg(word, meaning, moment);
    // The answers written so far, as the trigger would have taken them one by one.
    const QString earlier = QString(upsert)
                                .replace(QStringLiteral("FROM runs r WHERE r.id = NEW.run_id"),
                                         QStringLiteral("FROM answers NEW JOIN runs r ON r.id = NEW.run_id WHERE NEW.verdict = '错误'"));
    // One program makes it: the check is repeated once the file is held for writing.
    if (!run(q, QStringLiteral("BEGIN IMMEDIATE"), problem))
        return false;
    bool made = run(q, present, problem);
    if (made && !q.next()) {
        made = run(q, QStringLiteral("CREATE TABLE IF NOT EXISTS missed_words (course_key TEXT NOT NULL, word TEXT NOT NULL, "
                                     "misses INTEGER NOT NULL, latest TEXT NOT NULL, clip_key TEXT NOT NULL, sound TEXT, "
                                     "clip_start TEXT, clip_end TEXT, meaning TEXT, meaning_key TEXT, PRIMARY KEY (course_key, word))"),
                   problem)
               && run(q, QStringLiteral("DELETE FROM missed_words"), problem)
               && run(q, earlier, problem)
               && run(q, QStringLiteral("CREATE TRIGGER missed_words_tally AFTER INSERT ON answers WHEN NEW.verdict = '错误' "
                                        "BEGIN %1; END").arg(upsert),
                      problem);
    }
    if (made && run(q, QStringLiteral("COMMIT"), problem))
        return true;
    QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool HistoryFile::prepare(QSqlError *problem)
{
    QSqlQuery q(database());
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
        // The review log: other tools may read and write it.
        "CREATE TABLE IF NOT EXISTS reviews (course TEXT NOT NULL, word TEXT NOT NULL, reviewed_at INTEGER NOT NULL, "
        "rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4))",
        "CREATE TABLE IF NOT EXISTS review_imports (source TEXT PRIMARY KEY, imported_at INTEGER NOT NULL)",
        // The share of the recent reviews answered right reads only the recent ones.
        "CREATE INDEX IF NOT EXISTS reviews_by_time ON reviews (reviewed_at)",
    };
    for (const char *sql : schema) {
        if (!run(q, QString::fromLatin1(sql), problem))
            return false;
    }
    if (!prepareMissedTally(q, problem))
        return false;
    // The earlier answers, once: the check is repeated inside the write so that two programs
    // starting together cannot both take them in.
    if (!run(q, QStringLiteral("SELECT 1 FROM review_imports WHERE source = 'answers'"), problem))
        return false;
    if (q.next())
        return true;
    q.finish(); // no read of the check may stay open into the write: another program may write meanwhile
    QSqlDatabase db = database();
    if (!beginWriting(db, problem)) // held for writing at once, waiting for another program's write
        return false;
    const bool taken = run(q, QStringLiteral("INSERT OR IGNORE INTO review_imports VALUES ('answers', strftime('%s', 'now'))"), problem)
                       && (q.numRowsAffected() == 0
                           || run(q, QStringLiteral("INSERT INTO reviews (course, word, reviewed_at, rating) ") + answersAsReviewsSql(), problem));
    if (taken && db.commit())
        return true;
    if (taken)
        *problem = db.lastError();
    db.rollback();
    return false;
}

bool HistoryFile::transaction(const QString &once, const std::function<bool(QSqlDatabase &, QSqlError *)> &body,
                              QSqlError *problem)
{
    if (!open(problem))
        return false;
    QSqlDatabase db = database();
    if (!beginWriting(db, problem))
        return false;
    bool already = false;
    bool done = claimOnce(db, once, &already, problem);
    if (done && already) {
        db.rollback();
        return true;
    }
    done = done && body(db, problem);
    if (done && db.commit())
        return true;
    if (done)
        *problem = db.lastError();
    db.rollback();
    return false;
}

bool HistoryFile::write(const std::function<bool(QSqlError *)> &write, QString *error, QString *setAsideAs)
{
    QSqlError problem;
    m_lastFailure = Failure::None;
    auto failed = [&] {
        m_lastFailure = isLocked(problem) ? Failure::Locked : isNoRoom(problem) ? Failure::NoRoom : Failure::Other;
        return fail(error, historyFailure(m_path, sqlReason(problem)));
    };
    m_carriedNote.clear();
    if (write(&problem))
        return true;
    if (!isDamage(problem))
        return failed();
    QString movedTo;
    if (!setAside(&movedTo, error)) {
        m_lastFailure = Failure::Other;
        return false;
    }
    if (setAsideAs)
        *setAsideAs = movedTo;
    if (open(&problem))
        carryOver(movedTo);
    return write(&problem) || failed();
}

namespace {

// The rows of one table of an attached damaged file, read in rowid order; a page SQLite cannot read
// is stepped over by seeking past it, and the rows it held are counted from the gap in the rowids.
struct CarriedTable
{
    QString table, columns;
    std::vector<QVariantList> rows;
    qint64 carried = 0, lost = 0;
    bool unreadable = false; // nothing of it could be read
};

// Reads the rows; they are written once the damaged file is detached (a failed read inside a
// transaction would fail its commit).
CarriedTable readTable(QSqlDatabase db, const QString &table, const QString &columns)
{
    CarriedTable out{table, columns, {}, 0, 0, false};
    const int width = int(columns.count(QLatin1Char(','))) + 1;
    auto firstAfter = [&](qint64 after, qint64 *rowid) {
        // 1: a row, 0: none after, -1: the seek meets a page that cannot be read.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT rowid FROM old.%1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(table));
        q.addBindValue(after);
        if (!q.exec())
            return -1;
        if (!q.next())
            return q.lastError().isValid() ? -1 : 0;
        *rowid = q.value(0).toLongLong();
        return 1;
    };
    qint64 last = std::numeric_limits<qint64>::min();
    bool readAny = false;
    for (int rounds = 0; rounds < 100000; ++rounds) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, %1 FROM old.%2 WHERE rowid > ? ORDER BY rowid").arg(columns, table));
        q.addBindValue(last);
        bool ended = false;
        if (q.exec()) {
            while (q.next()) {
                readAny = true;
                last = q.value(0).toLongLong();
                QVariantList row;
                for (int i = 1; i <= width; ++i)
                    row << q.value(i);
                out.rows.push_back(std::move(row));
            }
            ended = !q.lastError().isValid();
        }
        if (ended)
            break;
        // A page that cannot be read: the first seek that lands past it, then the nearest such.
        qint64 found = 0;
        qint64 failedAt = last == std::numeric_limits<qint64>::min() ? 0 : last;
        qint64 step = 1;
        int outcome = -1;
        while (step > 0 && step < (qint64(1) << 62)) {
            outcome = firstAfter(failedAt + step, &found);
            if (outcome >= 0)
                break;
            step *= 2;
        }
        if (outcome < 0) {
            out.unreadable = !readAny;
            break;
        }
        qint64 lo = failedAt + step / 2, hi = failedAt + step; // the seek fails at lo and lands at hi
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            qint64 at = 0;
            const int o = firstAfter(mid, &at);
            if (o >= 0) {
                hi = mid;
                outcome = o;
                found = at;
            } else {
                lo = mid;
            }
        }
        const qint64 from = last == std::numeric_limits<qint64>::min() ? 0 : last;
        if (outcome == 0) {
            // Nothing readable after it: the rows up to the largest rowid are gone.
            QSqlQuery max(db);
            if (max.exec(QStringLiteral("SELECT max(rowid) FROM old.%1").arg(table)) && max.next() && !max.isNull(0))
                out.lost += std::max<qint64>(0, max.value(0).toLongLong() - from);
            else
                out.unreadable = out.unreadable || !readAny;
            break;
        }
        out.lost += std::max<qint64>(0, found - from - 1);
        last = found - 1;
    }
    return out;
}

} // namespace

void HistoryFile::carryOver(const QString &from)
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS old"));
    q.addBindValue(from);
    if (!q.exec()) {
        m_carriedNote = QStringLiteral("原文件中的记录都无法读取。");
        return;
    }
    CarriedTable runs = readTable(db, QStringLiteral("runs"),
                                         QStringLiteral("id, finished, course_key, course_name, kind, direction, questions, "
                                                        "right_count, wrong_count, unanswered, score"));
    CarriedTable answers = readTable(db, QStringLiteral("answers"),
                                            QStringLiteral("run_id, position, prompt, right_answer, given, verdict, sound, "
                                                           "clip_start, clip_end"));
    CarriedTable reviews = readTable(db, QStringLiteral("reviews"), QStringLiteral("course, word, reviewed_at, rating"));
    // Shadowing attempts, where the file had made their table.
    const bool shadowed = q.exec(QStringLiteral("SELECT 1 FROM old.sqlite_master WHERE type = 'table' AND name = 'shadowing_attempts'"))
                          && q.next();
    CarriedTable attempts = shadowed ? readTable(db, QStringLiteral("shadowing_attempts"),
                                                 QStringLiteral("course, word, attempted_at, figure, recording"))
                                     : CarriedTable{};
    q.finish();
    q.exec(QStringLiteral("DETACH DATABASE old"));
    db.transaction();
    if (shadowed)
        for (const QString &statement : ShadowingAttempts::tableStatements())
            q.exec(statement);
    for (CarriedTable *t : {&runs, &answers, &reviews, &attempts}) {
        if (t->table.isEmpty())
            continue;
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                .arg(t->table, t->columns,
                                     QStringList(t->columns.count(QLatin1Char(',')) + 1, QStringLiteral("?")).join(QLatin1Char(',')))))
            continue;
        for (const QVariantList &row : t->rows) {
            for (const QVariant &v : row)
                insert.addBindValue(v);
            if (insert.exec())
                ++t->carried;
        }
        t->rows.clear();
    }
    // Answers whose run could not be read have nothing to belong to; their runs count as lost
    // (a page at the end of the run table leaves no gap in the rowids to count them by).
    qint64 orphanRuns = 0;
    if (q.exec(QStringLiteral("SELECT count(DISTINCT run_id) FROM answers WHERE run_id NOT IN (SELECT id FROM runs)"))
        && q.next())
        orphanRuns = q.value(0).toLongLong();
    q.exec(QStringLiteral("DELETE FROM answers WHERE run_id NOT IN (SELECT id FROM runs)"));
    if (!db.commit()) {
        db.rollback();
        m_carriedNote = QStringLiteral("原文件中可读的记录没能移入新的练习历史：%1").arg(sqlReason(db.lastError()));
        return;
    }
    const qint64 lostRuns = std::max(runs.lost, orphanRuns);
    if (runs.unreadable && answers.unreadable && reviews.unreadable) {
        m_carriedNote = QStringLiteral("原文件中的记录都无法读取。");
    } else if (lostRuns == 0 && answers.lost == 0 && reviews.lost == 0 && attempts.lost == 0 && !runs.unreadable
               && !answers.unreadable && !reviews.unreadable && !attempts.unreadable) {
        m_carriedNote = QStringLiteral("原文件中的 %1 次成绩和 %2 次复习都已移入新的练习历史。").arg(runs.carried).arg(reviews.carried);
    } else {
        QStringList lost;
        lost << QStringLiteral("%1 次成绩").arg(lostRuns);
        if (answers.lost > 0)
            lost << QStringLiteral("%1 条答案").arg(answers.lost);
        lost << QStringLiteral("%1 次复习").arg(reviews.lost);
        if (attempts.lost > 0)
            lost << QStringLiteral("%1 次跟读录音").arg(attempts.lost);
        m_carriedNote = QStringLiteral("原文件中可读的 %1 次成绩和 %2 次复习已移入新的练习历史；约 %3无法读取%4。")
                            .arg(runs.carried)
                            .arg(reviews.carried)
                            .arg(lost.join(QStringLiteral("、")),
                                 runs.unreadable || answers.unreadable || reviews.unreadable || attempts.unreadable
                                     ? QStringLiteral("（有的表整个无法读取）") : QString());
    }
}

bool HistoryFile::setAside(QString *movedTo, QString *error)
{
    close();
    const QString base = m_path + QStringLiteral(".damaged-") + QDate::currentDate().toString(Qt::ISODate);
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(m_path);
    if (!file.rename(target))
        return fail(error, QStringLiteral("练习历史 %1 已损坏，也无法改名移开：%2")
                               .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    // The journal goes with it: left behind, SQLite would read it into the new history.
    for (const QString &journal : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile part(m_path + journal);
        if (part.exists() && !part.rename(target + journal)) {
            const QString why = part.errorString();
            QFile::rename(target, m_path);
            return fail(error, QStringLiteral("练习历史 %1 已损坏，它的日志 %2 无法改名移开：%3")
                                   .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(part.fileName()), why));
        }
    }
    *movedTo = target;
    return true;
}

} // namespace wf
