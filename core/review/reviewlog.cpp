#include "core/review/reviewlog.h"
#include "core/base/errors.h"
#include "core/db/lessondb.h"
#include "core/db/sqlitestatement.h"
#include "core/review/fsrsmodel.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace wf {

// One word's reviews, in the order read.
struct WordReviews
{
    QString course, word;
    std::vector<std::pair<qint64, Rating>> reviews; // time, rating
};

namespace {

// What a cache was made for: the parameters and the desired retention, exactly.
QString modelKey(const FsrsParameters &w, double retention)
{
    QStringList parts;
    for (double v : w)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(',')) + QLatin1Char(';') + QString::number(retention, 'g', 17);
}

bool dueOrder(const WordMemory &a, const WordMemory &b)
{
    if (a.due != b.due)
        return a.due < b.due;
    if (a.course != b.course)
        return a.course < b.course;
    return a.word < b.word;
}

const char *const CacheSchema[] = {
    "CREATE TABLE IF NOT EXISTS review_memory (course TEXT NOT NULL, word TEXT NOT NULL, stability REAL NOT NULL, "
    "difficulty REAL NOT NULL, last_review INTEGER NOT NULL, due INTEGER NOT NULL, reviews INTEGER NOT NULL, "
    "PRIMARY KEY (course, word))",
    "CREATE INDEX IF NOT EXISTS review_memory_by_due ON review_memory (due)",
    "CREATE TABLE IF NOT EXISTS review_memory_source (stamp TEXT NOT NULL, model TEXT NOT NULL)",
    // Rows of the log changed or removed (by any program) count here, so that a cache never
    // outlives an edit that leaves the row count and the last rowid as they were.
    "CREATE TABLE IF NOT EXISTS review_edits (count INTEGER NOT NULL)",
    "INSERT INTO review_edits SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM review_edits)",
    "CREATE TRIGGER IF NOT EXISTS reviews_changed AFTER UPDATE ON reviews BEGIN UPDATE review_edits SET count = count + 1; END",
    "CREATE TRIGGER IF NOT EXISTS reviews_removed AFTER DELETE ON reviews BEGIN UPDATE review_edits SET count = count + 1; END",
};

// The cache is only a cache: writing it waits a moment for another program's write, not the five
// seconds a review waits, so that a busy history never holds up a window.
class BriefWait
{
public:
    explicit BriefWait(const QSqlDatabase &db) : m_db(sqliteHandle(db))
    {
        if (m_db)
            sqlite3_busy_timeout(m_db, 200);
    }
    ~BriefWait()
    {
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    BriefWait(const BriefWait &) = delete;
    BriefWait &operator=(const BriefWait &) = delete;

private:
    sqlite3 *m_db;
};

using Statement = SqliteStatement;

WordMemory memoryOf(WordReviews &word, const FsrsParameters &w, double retention)
{
    // In time order; reviews at the same second keep the order they were read in.
    auto &reviews = word.reviews;
    std::stable_sort(reviews.begin(), reviews.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    MemoryState state, before;
    qint64 days = 0;
    for (size_t i = 0; i < reviews.size(); ++i) {
        before = state;
        days = i ? elapsedDays(reviews[i - 1].first, reviews[i].first) : 0;
        state = nextMemoryState(w, i ? &before : nullptr, days, reviews[i].second);
    }
    const auto &[last, rating] = reviews.back();
    const int interval = ratingIntervals(w, reviews.size() > 1 ? &before : nullptr, days, retention)[int(rating) - 1];
    return {word.course, word.word, state, last, last + interval * SecondsPerDay, int(reviews.size())};
}

std::vector<WordMemory> memoryOf(std::vector<WordReviews> &words, const FsrsParameters &w, double retention)
{
    model::settleVectorUnits();
    std::vector<WordMemory> out;
    out.reserve(words.size());
    for (WordReviews &word : words)
        out.push_back(memoryOf(word, w, retention));
    std::sort(out.begin(), out.end(), dueOrder);
    return out;
}

} // namespace

Rating answerRating(ExerciseKind kind, bool right, bool afterWrongTry)
{
    if (!right)
        return Rating::Again;
    return kind == ExerciseKind::Dictation && afterWrongTry ? Rating::Hard : Rating::Good;
}

ReviewLog::ReviewLog(QString historyPath)
    : m_file(std::move(historyPath))
{
}

ReviewLog::~ReviewLog() = default;

bool ReviewLog::add(const QList<Review> &reviews, QString *error, QString *setAsideAs)
{
    for (const Review &r : reviews) {
        if (r.course.isEmpty() || r.word.isEmpty() || int(r.rating) < 1 || int(r.rating) > 4)
            return fail(error, historyFailure(path(), QStringLiteral("复习记录缺少课程或单词，或评分不在 1 到 4 之间")));
    }
    return reviews.isEmpty() || m_file.write([&](QSqlError *problem) { return write(reviews, problem); }, error, setAsideAs);
}

bool ReviewLog::write(const QList<Review> &reviews, QSqlError *problem)
{
    if (!m_file.open(problem))
        return false;
    QSqlDatabase db = m_file.database();
    if (!db.transaction()) {
        *problem = db.lastError();
        return false;
    }
    bool stored = true;
    {
        QSqlQuery q(db);
        stored = q.prepare(QStringLiteral("INSERT INTO reviews (course, word, reviewed_at, rating) VALUES (?, ?, ?, ?)"));
        for (qsizetype i = 0; stored && i < reviews.size(); ++i) {
            const Review &r = reviews[i];
            q.addBindValue(r.course);
            q.addBindValue(r.word);
            q.addBindValue(r.reviewedAt);
            q.addBindValue(int(r.rating));
            stored = q.exec();
        }
        if (!stored)
            *problem = q.lastError();
    }
    if (stored && db.commit())
        return true;
    if (stored)
        *problem = db.lastError();
    db.rollback();
    return false;
}

bool ReviewLog::openForReading(QString *error)
{
    QSqlError problem;
    return m_file.openForReading(&problem) || fail(error, historyFailure(path(), sqlReason(problem)));
}

std::optional<std::vector<Review>> ReviewLog::all(QString *error)
{
    return read(Order::Time, error);
}

std::optional<QString> ReviewLog::validReviewsSql(QString *error)
{
    if (!openForReading(error))
        return std::nullopt;
    QSqlQuery q(m_file.database());
    q.setForwardOnly(true);
    QStringList parts;
    if (m_file.isPrepared()) {
        parts << QStringLiteral("SELECT course, word, reviewed_at, rating, rowid FROM reviews");
    } else {
        // A history this program may not write is read as it is: its log (when it has one) and,
        // when they were never taken in, the earlier answers.
        auto has = [&](const QString &sql) {
            return q.exec(sql) && q.next();
        };
        if (has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'reviews'")))
            parts << QStringLiteral("SELECT course, word, reviewed_at, rating, rowid FROM reviews");
        const bool taken = has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'review_imports'"))
                           && has(QStringLiteral("SELECT 1 FROM review_imports WHERE source = 'answers'"));
        if (!taken && has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'answers'")))
            parts << QStringLiteral("SELECT *, 0 FROM (") + answersAsReviewsSql() + QLatin1Char(')');
        if (parts.isEmpty())
            return QString();
    }
    return QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") WHERE typeof(reviewed_at) = 'integer' AND rating BETWEEN 1 AND 4");
}

std::optional<std::vector<Review>> ReviewLog::read(Order order, QString *error)
{
    if (!QFileInfo::exists(path()))
        return std::vector<Review>{};
    std::optional<QString> sql = validReviewsSql(error);
    if (!sql)
        return std::nullopt;
    if (sql->isEmpty())
        return std::vector<Review>{};
    if (order == Order::Time)
        *sql += QStringLiteral(" ORDER BY 3, 5");
    Statement rows(m_file.database(), *sql);
    std::vector<Review> out;
    while (rows.next())
        out.push_back({QString::fromUtf8(rows.bytes(0)), QString::fromUtf8(rows.bytes(1)), rows.integer(2), Rating(rows.integer(3))});
    if (!rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    return out;
}

std::optional<qint64> ReviewLog::size(QString *error, qint64 atMost)
{
    if (!QFileInfo::exists(path()))
        return 0;
    const std::optional<QString> sql = validReviewsSql(error);
    if (!sql)
        return std::nullopt;
    if (sql->isEmpty())
        return 0;
    Statement rows(m_file.database(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM (") + *sql + QStringLiteral(") LIMIT ?)"));
    rows.bind(1, atMost >= 0 ? atMost : qint64(-1));
    const bool counted = rows.next();
    if (!counted || !rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    return rows.integer(0);
}

std::optional<std::vector<WordReviews>> ReviewLog::readByWord(QString *error)
{
    // Each word's rows are gathered as they come, its texts made once: a long log is read in a
    // fraction of what a Review for every row would cost.
    Statement rows(m_file.database(), QStringLiteral("SELECT course, word, reviewed_at, rating FROM reviews "
                                                     "WHERE typeof(reviewed_at) = 'integer' AND rating BETWEEN 1 AND 4"));
    std::vector<WordReviews> words;
    std::unordered_map<std::string, size_t> index;
    std::string key;
    while (rows.next()) {
        const QByteArray course = rows.bytes(0), word = rows.bytes(1);
        key.assign(course.constData(), size_t(course.size()));
        key.push_back('\0');
        key.append(word.constData(), size_t(word.size()));
        auto [it, added] = index.try_emplace(key, words.size());
        if (added)
            words.push_back({QString::fromUtf8(course), QString::fromUtf8(word), {}});
        words[it->second].reviews.emplace_back(rows.integer(2), Rating(rows.integer(3)));
    }
    if (!rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    return words;
}

std::optional<RecallShare> ReviewLog::recentRecall(qint64 now, int days, QString *error)
{
    RecallShare share;
    if (!QFileInfo::exists(path()))
        return share;
    const std::optional<QString> sql = validReviewsSql(error);
    if (!sql)
        return std::nullopt;
    if (sql->isEmpty())
        return share;
    // Counted where the reviews are (the history file keeps them in time order too).
    Statement rows(m_file.database(), QStringLiteral("SELECT count(*), ifnull(sum(rating <> %1), 0) FROM (").arg(int(Rating::Again))
                                          + *sql + QStringLiteral(") WHERE reviewed_at > ? AND reviewed_at <= ?"));
    rows.bind(1, now - qint64(days) * SecondsPerDay);
    rows.bind(2, now);
    if (!rows.next() || !rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    share.reviews = int(rows.integer(0));
    share.right = int(rows.integer(1));
    return share;
}

bool ReviewLog::cacheReady()
{
    if (!m_file.isPrepared())
        return false;
    QSqlDatabase db = m_file.database();
    QSqlQuery q(db);
    const BriefWait wait(db);
    // Every part of the cache, or it is made again (what exists stays).
    if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('review_memory', 'review_memory_by_due', "
                              "'review_memory_source', 'review_edits', 'reviews_changed', 'reviews_removed')"))
        && q.next() && q.value(0).toInt() == 6)
        return true;
    if (!db.transaction())
        return false;
    bool made = true;
    for (const char *sql : CacheSchema)
        made = made && q.exec(QString::fromLatin1(sql));
    if (made && db.commit())
        return true;
    db.rollback();
    return false;
}

std::optional<QString> ReviewLog::logStamp()
{
    QSqlQuery q(m_file.database());
    if (!q.exec(QStringLiteral("SELECT (SELECT count(*) FROM reviews), (SELECT ifnull(max(rowid), 0) FROM reviews), "
                               "(SELECT ifnull(max(count), 0) FROM review_edits)"))
        || !q.next())
        return std::nullopt;
    return q.value(0).toString() + QLatin1Char(',') + q.value(1).toString() + QLatin1Char(',') + q.value(2).toString();
}

std::optional<int> ReviewLog::cachedDueCount(const QString &model, qint64 before)
{
    const std::optional<QString> stamp = logStamp();
    QSqlQuery q(m_file.database());
    q.prepare(QStringLiteral("SELECT (SELECT count(*) FROM review_memory WHERE due < ?) FROM review_memory_source "
                             "WHERE stamp = ? AND model = ?"));
    q.addBindValue(before);
    q.addBindValue(stamp.value_or(QString()));
    q.addBindValue(model);
    if (!stamp || !q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

std::optional<std::vector<WordMemory>> ReviewLog::cachedMemory(const QString &model)
{
    const std::optional<QString> stamp = logStamp();
    if (!stamp)
        return std::nullopt;
    {
        QSqlQuery q(m_file.database());
        q.prepare(QStringLiteral("SELECT 1 FROM review_memory_source WHERE stamp = ? AND model = ?"));
        q.addBindValue(*stamp);
        q.addBindValue(model);
        if (!q.exec() || !q.next())
            return std::nullopt;
    }
    Statement rows(m_file.database(), QStringLiteral("SELECT course, word, stability, difficulty, last_review, due, reviews "
                                                     "FROM review_memory"));
    std::vector<WordMemory> out;
    while (rows.next())
        out.push_back({QString::fromUtf8(rows.bytes(0)), QString::fromUtf8(rows.bytes(1)), {rows.real(2), rows.real(3)}, rows.integer(4),
                       rows.integer(5), int(rows.integer(6))});
    if (!rows.ok())
        return std::nullopt;
    std::sort(out.begin(), out.end(), dueOrder);
    return out;
}

void ReviewLog::storeCache(const std::vector<WordMemory> &memory, const QString &model)
{
    // Written only when the log is still what the memory was made from; a failed write (a lock,
    // a full disk) leaves the former cache, which the stamp then marks as out of date.
    QSqlDatabase db = m_file.database();
    const BriefWait wait(db);
    if (!db.transaction())
        return;
    const std::optional<QString> stamp = logStamp();
    bool stored = stamp && Statement(db, QStringLiteral("DELETE FROM review_memory")).run()
                  && Statement(db, QStringLiteral("DELETE FROM review_memory_source")).run();
    if (stored) {
        Statement insert(db, QStringLiteral("INSERT INTO review_memory VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (size_t i = 0; stored && i < memory.size(); ++i) {
            const WordMemory &m = memory[i];
            insert.bind(1, m.course);
            insert.bind(2, m.word);
            insert.bind(3, m.state.stability);
            insert.bind(4, m.state.difficulty);
            insert.bind(5, m.lastReview);
            insert.bind(6, m.due);
            insert.bind(7, qint64(m.reviews));
            stored = insert.run();
        }
        Statement source(db, QStringLiteral("INSERT INTO review_memory_source VALUES (?, ?)"));
        source.bind(1, stamp.value_or(QString()));
        source.bind(2, model);
        stored = stored && source.run();
    }
    if (!stored || !db.commit())
        db.rollback();
}

std::optional<std::vector<WordMemory>> ReviewLog::memory(const FsrsParameters &w, double retention, QString *error)
{
    if (!QFileInfo::exists(path()))
        return std::vector<WordMemory>{};
    if (!openForReading(error))
        return std::nullopt;
    const QString model = modelKey(w, retention);
    const bool cached = cacheReady();
    if (cached) {
        if (std::optional<std::vector<WordMemory>> memory = cachedMemory(model))
            return memory;
    }
    if (!m_file.isPrepared()) {
        const std::optional<std::vector<Review>> log = read(Order::Stored, error);
        return log ? std::optional(rebuildMemory(*log, w, retention)) : std::nullopt;
    }
    // The log and its stamp are read in one snapshot, so that rows added meanwhile make the
    // stored cache out of date rather than missing from it.
    QSqlDatabase db = m_file.database();
    const bool snapshot = cached && db.transaction();
    const std::optional<QString> stamp = cached ? logStamp() : std::nullopt;
    std::optional<std::vector<WordReviews>> words = readByWord(error);
    if (snapshot)
        db.commit();
    if (!words)
        return std::nullopt;
    std::vector<WordMemory> memory = memoryOf(*words, w, retention);
    if (cached && stamp && logStamp() == stamp)
        storeCache(memory, model);
    return memory;
}

std::optional<int> ReviewLog::dueCount(qint64 now, const FsrsParameters &w, double retention, QString *error)
{
    if (!QFileInfo::exists(path()))
        return 0;
    if (!openForReading(error))
        return std::nullopt;
    if (cacheReady()) {
        if (const std::optional<int> count = cachedDueCount(modelKey(w, retention), nextUtcDay(now)))
            return count;
    }
    const std::optional<std::vector<WordMemory>> all = memory(w, retention, error);
    if (!all)
        return std::nullopt;
    const qint64 before = nextUtcDay(now);
    return int(std::count_if(all->begin(), all->end(), [before](const WordMemory &m) { return m.due < before; }));
}

qint64 nextUtcDay(qint64 now)
{
    return (elapsedDays(0, now) + 1) * SecondsPerDay;
}

std::vector<WordMemory> rebuildMemory(const std::vector<Review> &log, const FsrsParameters &w, double retention)
{
    QHash<std::pair<QString, QString>, size_t> index;
    std::vector<WordReviews> words;
    for (const Review &r : log) {
        auto it = index.constFind({r.course, r.word});
        if (it == index.constEnd()) {
            it = index.insert({r.course, r.word}, words.size());
            words.push_back({r.course, r.word, {}});
        }
        words[*it].reviews.emplace_back(r.reviewedAt, r.rating);
    }
    return memoryOf(words, w, retention);
}

std::vector<WordMemory> dueWords(const std::vector<WordMemory> &memory, const FsrsParameters &w, qint64 now)
{
    const qint64 before = nextUtcDay(now);
    std::vector<std::pair<double, const WordMemory *>> due;
    for (const WordMemory &m : memory) {
        if (m.due < before)
            due.emplace_back(retrievability(w, m.state.stability, double(std::max<qint64>(elapsedDays(m.lastReview, now), 0))), &m);
    }
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : dueOrder(*a.second, *b.second);
    });
    std::vector<WordMemory> out;
    out.reserve(due.size());
    for (const auto &d : due)
        out.push_back(*d.second);
    return out;
}

QList<int> dueForecast(const std::vector<WordMemory> &memory, qint64 now, int days)
{
    QList<int> counts(std::max(days, 0), 0);
    const qint64 today = nextUtcDay(now) - SecondsPerDay;
    for (const WordMemory &m : memory) {
        const qint64 day = std::max<qint64>(elapsedDays(today, m.due), 0);
        if (day < counts.size())
            ++counts[day];
    }
    return counts;
}

std::optional<QList<NewWord>> newWords(LessonDb &wordDb, const QStringList &courses,
                                       const std::vector<WordMemory> &memory, int limit, QString *error)
{
    QStringList keys = courses;
    if (keys.isEmpty()) {
        for (const QString list : {QStringLiteral("1"), QStringLiteral("2")}) {
            std::vector<qint64> ids;
            if (!wordDb.readSetRowIds(QStringLiteral("kecheng"), list, &ids, error))
                return std::nullopt;
            std::vector<std::pair<qint64, QString>> rows;
            if (!wordDb.readRows(QStringLiteral("kecheng"), ids, {QStringLiteral("kb")},
                                 [&rows](qint64 id, const QString *v) { rows.emplace_back(id, v[0]); }, error))
                return std::nullopt;
            std::sort(rows.begin(), rows.end());
            for (const auto &row : rows) {
                if (!row.second.isEmpty() && !keys.contains(row.second))
                    keys << row.second;
            }
        }
    }
    QSet<std::pair<QString, QString>> known;
    for (const WordMemory &m : memory)
        known.insert({m.course, m.word});
    QList<NewWord> out;
    for (const QString &course : keys) {
        if (out.size() >= limit)
            break;
        WordPages pages;
        if (!pages.open(wordDb, course, error))
            return std::nullopt;
        for (int i = 0; i < pages.count() && out.size() < limit; ++i) {
            QString problem;
            const Word &word = pages.at(i, &problem);
            if (!problem.isEmpty()) {
                fail(error, problem);
                return std::nullopt;
            }
            if (word.jp.isEmpty() || known.contains({course, word.jp}))
                continue;
            known.insert({course, word.jp});
            out.append({course, word});
        }
    }
    return out;
}

} // namespace wf
