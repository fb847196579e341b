/*
 * Keeps the log of reviews in a SQLite history and derives from it each word's memory: its state
 * after the last review and the day it is next due. Memories are made by replaying a word's
 * reviews in time order, and are cached in tables beside the log. A stamp of the log and a key of
 * the model tell whether that cache still holds; reads try it first and otherwise replay the log.
 * Writes bring just the words they touch up to date, in the transaction that changes the log.
 * Methods open the file for reading before they ask for the cache.
 */
#include "core/review/reviewlog.h"
#include "core/base/errors.h"
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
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

namespace wf {

// One word's reviews, in the order read.
struct WordReviews
{
    QString course, word;
    std::vector<std::pair<qint64, Rating>> reviews; // time, rating
};

namespace {

// What a cache was made for: the parameters, the desired retention and the learner's days, exactly.
QString modelKey(const FsrsParameters &w, double retention, const ReviewDays &days)
{
    // 17 significant digits bring every double back exactly, so equal keys mean equal parameters
    // and parseModelKey() can rebuild the model from the text alone.
    QStringList parts;
    for (double v : w)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(',')) + QLatin1Char(';') + QString::number(retention, 'g', 17) + QLatin1Char(';') +
           days.key();
}

struct Model
{
    FsrsParameters w;
    double retention;
    ReviewDays days;
};

// The model a key names; nullopt for a key not made by modelKey().
std::optional<Model> parseModelKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char(';'));
    if (parts.size() != 3)
        return std::nullopt;
    const QStringList numbers = parts[0].split(QLatin1Char(','));
    // The last '@' parts the zone from the hour, as ReviewDays::key() writes them: "Asia/Tokyo@4"
    // gives the zone Asia/Tokyo and the hour 4.
    const int at = int(parts[2].lastIndexOf(QLatin1Char('@')));
    if (numbers.size() != 21 || at < 0)
        return std::nullopt;
    FsrsParameters w{};
    bool ok = true;
    for (int i = 0; ok && i < 21; ++i)
        w[size_t(i)] = numbers[i].toDouble(&ok);
    bool retentionOk = false, hourOk = false;
    const double retention = parts[1].toDouble(&retentionOk);
    const int hour = parts[2].mid(at + 1).toInt(&hourOk);
    const QTimeZone zone(parts[2].left(at).toUtf8());
    if (!ok || !retentionOk || !hourOk || !zone.isValid())
        return std::nullopt;
    // Writing the key again and comparing catches what parsing lets through. ReviewDays clamps the
    // hour, so a key ending in "@25" would become "@23" and is refused rather than taken for
    // another model.
    Model m{w, retention, ReviewDays(zone, hour)};
    if (modelKey(m.w, m.retention, m.days) != key)
        return std::nullopt;
    return m;
}

// Rows whose time is one a review may have: the rest of the log is ignored.
const char *const ValidRows = "typeof(reviewed_at) = 'integer' AND reviewed_at BETWEEN 0 AND 253402300799 "
                              "AND rating BETWEEN 1 AND 4";

// Orders by due time, then course, then word. As a word has one memory, no two memories tie, and
// the cached and the replayed lists come out in the same order.
bool dueOrder(const WordMemory &a, const WordMemory &b)
{
    if (a.due != b.due)
        return a.due < b.due;
    if (a.course != b.course)
        return a.course < b.course;
    return a.word < b.word;
}

// Run in this order in one transaction by cacheReady(). Each statement does nothing when its part
// exists, so a half-present cache is completed without losing rows. review_edits must hold its one
// row, or the triggers' UPDATE would find nothing to count. A part added here also belongs in the
// list of names and the total that cacheReady() checks, and a changed column of review_memory in
// storeMemory() and in the queries that read it.
const char *const CacheSchema[] = {
    "CREATE TABLE IF NOT EXISTS review_memory (course TEXT NOT NULL, word TEXT NOT NULL, stability REAL NOT NULL, "
    "difficulty REAL NOT NULL, last_review INTEGER NOT NULL, due INTEGER NOT NULL, reviews INTEGER NOT NULL, "
    "PRIMARY KEY (course, word))",
    "CREATE INDEX IF NOT EXISTS review_memory_by_due ON review_memory (due)",
    "CREATE TABLE IF NOT EXISTS review_memory_source (stamp TEXT NOT NULL, model TEXT NOT NULL)",
    // Rows of the log added, changed or removed (by any program) count here, so that whether the
    // cache is current is told without reading the log.
    "CREATE TABLE IF NOT EXISTS review_edits (count INTEGER NOT NULL)",
    "INSERT INTO review_edits SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM review_edits)",
    "CREATE TRIGGER IF NOT EXISTS reviews_added AFTER INSERT ON reviews BEGIN UPDATE review_edits SET count = count + 1; END",
    // One word's reviews, for bringing its memory up to date after an answer.
    "CREATE INDEX IF NOT EXISTS reviews_by_word ON reviews (course, word, reviewed_at)",
    "CREATE TRIGGER IF NOT EXISTS reviews_changed AFTER UPDATE ON reviews BEGIN UPDATE review_edits SET count = count + 1; END",
    "CREATE TRIGGER IF NOT EXISTS reviews_removed AFTER DELETE ON reviews BEGIN UPDATE review_edits SET count = count + 1; END",
};

// The cache is only a cache: writing it waits a moment for another program's write, not the five
// seconds a review waits, so that a busy history never holds up a window.
class BriefWait
{
public:
    explicit BriefWait(const QSqlDatabase &db) : m_db(db) { setBusyTimeout(m_db, 200); }
    ~BriefWait() { setBusyTimeout(m_db, 5000); }
    BriefWait(const BriefWait &) = delete;
    BriefWait &operator=(const BriefWait &) = delete;

private:
    // A reference, so the connection must outlive this object.
    const QSqlDatabase &m_db;
};

using Statement = SqliteStatement;

// One word's memory as a row of review_memory, by a statement with its seven columns in order.
bool storeMemory(Statement &row, const WordMemory &m)
{
    // Positions count from 1 and follow the column order of review_memory in CacheSchema, as the
    // INSERT statements name no columns.
    row.bind(1, m.course);
    row.bind(2, m.word);
    row.bind(3, m.state.stability);
    row.bind(4, m.state.difficulty);
    row.bind(5, m.lastReview);
    row.bind(6, m.due);
    row.bind(7, qint64(m.reviews));
    return row.run();
}

// Replays one word's reviews from nothing to its present state and due time. There must be at
// least one review, as the last one is read without a check: finish() handles a word with none by
// itself, and the other callers make a word only when they have a review for it. The reviews may
// be sorted in place.
WordMemory memoryOf(WordReviews &word, const FsrsParameters &w, double retention, const ReviewDays &days)
{
    // In time order; reviews at the same second keep the order they were read in.
    auto &reviews = word.reviews;
    const auto earlier = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (!std::is_sorted(reviews.begin(), reviews.end(), earlier)) // a log is mostly in time order already
        std::stable_sort(reviews.begin(), reviews.end(), earlier);
    // After the loop `before` is the state ahead of the last review and `elapsed` the days leading
    // up to that review. The intervals are worked out from these two, not from the final state.
    MemoryState state, before;
    qint64 elapsed = 0, day = 0;
    for (size_t i = 0; i < reviews.size(); ++i) {
        before = state;
        const qint64 previousDay = day;
        day = days.dayOf(reviews[i].first);
        // Days are differences of day numbers, not of hours: reviews at 23:00 and at 09:00 the
        // next morning are one day apart when the day starts at 4.
        elapsed = i ? day - previousDay : 0;
        state = nextMemoryState(w, i ? &before : nullptr, elapsed, reviews[i].second);
    }
    const auto &[last, rating] = reviews.back();
    // ratingIntervals() gives one interval for each rating, and ratings run from 1 to 4, so a
    // rating of 3 picks index 2. A word reviewed only once has no earlier state and passes null.
    const int interval = ratingIntervals(w, reviews.size() > 1 ? &before : nullptr, elapsed, retention)[int(rating) - 1];
    // The due time is the start of a learner's day, not the review's hour plus whole days: a last
    // review on day 100 with an interval of 5 is due from the first second of day 105.
    return {word.course, word.word, state, last, days.startOf(day + interval), int(reviews.size())};
}

std::vector<WordMemory> memoryOf(std::vector<WordReviews> &words, const FsrsParameters &w, double retention,
                                 const ReviewDays &days)
{
    model::settleVectorUnits();
    std::vector<WordMemory> out;
    out.reserve(words.size());
    for (WordReviews &word : words)
        out.push_back(memoryOf(word, w, retention, days));
    // Words arrive in the order they were found in the log; callers get them by due time, as from
    // the cache.
    std::sort(out.begin(), out.end(), dueOrder);
    return out;
}

// The log's state as the cache records it (its last rowid and the count of edits the triggers
// keep), read without going through the log; nullopt when it cannot be read.
std::optional<QString> logStamp(const QSqlDatabase &db)
{
    // Two numbers are needed because the last rowid alone misses changes. With the stamp
    // "1200,1350", adding a review and removing it again leaves 1200 as the last rowid, but the
    // triggers have counted both and the stamp is "1200,1352". Without the review_edits table the
    // query fails and there is no stamp.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT (SELECT ifnull(max(rowid), 0) FROM reviews), (SELECT ifnull(max(count), 0) FROM review_edits)"))
        || !q.next())
        return std::nullopt;
    return q.value(0).toString() + QLatin1Char(',') + q.value(1).toString();
}

} // namespace

ReviewLog::ReviewLog(QString historyPath, int busyTimeoutMs)
    : m_file(std::move(historyPath), busyTimeoutMs)
{
}

ReviewLog::~ReviewLog() = default;

// Checks every review before writing the first, so one bad entry leaves the whole list unwritten.
// m_refused tells such a refusal from a failure to write and is cleared at each call. An empty
// list succeeds without touching the file.
bool ReviewLog::add(const QList<Review> &reviews, QString *error, QString *setAsideAs, const QString &once)
{
    m_refused = false;
    for (const Review &r : reviews) {
        if (r.course.isEmpty() || r.word.isEmpty() || int(r.rating) < 1 || int(r.rating) > 4)
            return (m_refused = true, fail(error, historyFailure(path(), QStringLiteral("复习记录缺少课程或单词，或评分不在 1 到 4 之间"))));
        if (!isReviewTime(r.reviewedAt))
            return (m_refused = true, fail(error, historyFailure(path(), QStringLiteral("复习时间不在 1970 到 9999 年之间"))));
    }
    return reviews.isEmpty() || m_file.write([&](QSqlError *problem) { return write(reviews, problem, once); }, error, setAsideAs);
}

bool ReviewLog::write(const QList<Review> &reviews, QSqlError *problem, const QString &once)
{
    return m_file.transaction(once, [&](QSqlDatabase &db, QSqlError *failed) {
        // Must be made before the first INSERT: it compares the cache's stamp with the log as it
        // stands, and the triggers change that stamp with every row.
        CachedMemoryUpdate cache(db);
        QSqlQuery q(db);
        bool stored = q.prepare(QStringLiteral("INSERT INTO reviews (course, word, reviewed_at, rating) VALUES (?, ?, ?, ?)"));
        QList<std::pair<QString, QString>> words;
        for (qsizetype i = 0; stored && i < reviews.size(); ++i) {
            const Review &r = reviews[i];
            q.addBindValue(r.course);
            q.addBindValue(r.word);
            q.addBindValue(r.reviewedAt);
            q.addBindValue(int(r.rating));
            // The first row that fails ends the loop, and the false result is handed to the
            // transaction with the error.
            stored = q.exec();
            words.append({r.course, r.word});
        }
        // The result of finish() is left aside on purpose of the log: a review is kept even if its
        // cached memory could not be renewed. The cache then still has its former stamp, which no
        // longer matches, and is made again at the next read.
        if (!stored)
            *failed = q.lastError();
        else
            cache.finish(words);
        return stored;
    }, problem);
}

// Removes one stored copy of a review. Succeeding does not mean that something was removed: a
// missing file or a review not in the log also returns true, and only *removed tells the
// difference.
bool ReviewLog::takeBack(const Review &review, QString *error, bool *removed)
{
    if (removed)
        *removed = false;
    if (!QFileInfo::exists(path()))
        return true;
    auto remove = [&](QSqlDatabase &db, QSqlError *problem) {
        // As in write(), made before the DELETE so that it sees the stamp from before the change.
        CachedMemoryUpdate cache(db);
        QSqlQuery q(db);
        // Equal reviews can be stored more than once; max(rowid) picks the copy with the highest
        // rowid and leaves the others.
        bool done = q.prepare(QStringLiteral("DELETE FROM reviews WHERE rowid = (SELECT max(rowid) FROM reviews "
                                             "WHERE course = ? AND word = ? AND reviewed_at = ? AND rating = ?)"));
        q.addBindValue(review.course);
        q.addBindValue(review.word);
        q.addBindValue(review.reviewedAt);
        q.addBindValue(int(review.rating));
        done = done && q.exec();
        if (!done) {
            *problem = q.lastError();
        } else if (q.numRowsAffected() > 0) {
            // The affected rows are those of the DELETE itself, without the trigger's update of
            // review_edits. With none removed the log is unchanged, so the cache needs no work.
            if (removed)
                *removed = true;
            cache.finish({{review.course, review.word}});
        }
        return done;
    };
    return m_file.write([&](QSqlError *problem) { return m_file.transaction({}, remove, problem); }, error, nullptr);
}

// Counts rows left out for their time alone; a rating outside 1 to 4 is not counted here.
std::optional<int> ReviewLog::ignoredReviews(QString *error)
{
    if (!QFileInfo::exists(path()))
        return 0;
    if (!openForReading(error))
        return std::nullopt;
    QSqlQuery q(m_file.database());
    // True when the query ran, not when the table exists: the row that follows tells that. A
    // history without the table has nothing to ignore and gives 0, while a failed query is an
    // error.
    const bool hasLog = q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'reviews'"));
    if (hasLog && !q.next())
        return 0;
    if (!hasLog || !q.exec(QStringLiteral("SELECT count(*) FROM reviews WHERE typeof(reviewed_at) <> 'integer' "
                                          "OR reviewed_at NOT BETWEEN 0 AND 253402300799"))
        || !q.next()) {
        fail(error, historyFailure(path(), sqlReason(q.lastError())));
        return std::nullopt;
    }
    return q.value(0).toInt();
}

// Remembers the model's key only if the cache matches the log at this moment. A cache already out
// of date lacks more than the coming change, so finish() must not mark it as current.
CachedMemoryUpdate::CachedMemoryUpdate(const QSqlDatabase &db)
    : m_db(db)
{
    QSqlQuery q(m_db);
    const std::optional<QString> stamp = logStamp(m_db);
    if (stamp && q.exec(QStringLiteral("SELECT stamp, model FROM review_memory_source")) && q.next()
        && q.value(0).toString() == *stamp)
        m_model = q.value(1).toString();
}

// Called after the log has changed, in the same transaction, with the words touched. It replays
// each of them from the log and then moves the stamp on. False means that the cache was not
// brought up to date.
bool CachedMemoryUpdate::finish(const QList<std::pair<QString, QString>> &words)
{
    if (!m_model)
        return false;
    const std::optional<Model> model = parseModelKey(*m_model);
    // One object serves one change: a second call finds no model and returns false.
    m_model.reset();
    // Read now, after the triggers have counted the change, so this is the stamp the renewed cache
    // must carry.
    const std::optional<QString> stamp = logStamp(m_db);
    if (!model || !stamp)
        return false;
    Statement store(m_db, QStringLiteral("INSERT OR REPLACE INTO review_memory VALUES (?, ?, ?, ?, ?, ?, ?)"));
    Statement forget(m_db, QStringLiteral("DELETE FROM review_memory WHERE course = ? AND word = ?"));
    Statement source(m_db, QStringLiteral("UPDATE review_memory_source SET stamp = ?"));
    QSet<std::pair<QString, QString>> done;
    bool ok = true;
    for (const auto &[course, word] : words) {
        // A word given twice is replayed once, as its rows already include every change. After a
        // failure the remaining words are passed over.
        if (!ok || done.contains({course, word}))
            continue;
        done.insert({course, word});
        WordReviews w{course, word, {}};
        Statement rows(m_db, QStringLiteral("SELECT reviewed_at, rating FROM reviews WHERE course = ? AND word = ? AND ") +
                                 QLatin1String(ValidRows) + QStringLiteral(" ORDER BY reviewed_at, rowid"));
        rows.bind(1, course);
        rows.bind(2, word);
        while (rows.next())
            w.reviews.emplace_back(rows.integer(0), Rating(rows.integer(1)));
        ok = rows.ok();
        // When the last valid review of a word was taken back, the word has no memory any more and
        // its row goes.
        if (ok && w.reviews.empty()) {
            forget.bind(1, course);
            forget.bind(2, word);
            ok = forget.run();
        } else if (ok) {
            const WordMemory m = memoryOf(w, model->w, model->retention, model->days);
            ok = storeMemory(store, m);
        }
    }
    // The stamp moves only after every word was stored. If one failed, the former stamp stays and
    // no longer matches the log, so the rows changed so far are not used.
    if (ok) {
        source.bind(1, *stamp);
        ok = source.run();
    }
    return ok;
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

// Builds the query that yields the valid reviews of this history, with the columns course, word,
// reviewed_at, rating and rowid. Nullopt means that the file could not be opened, an empty text
// that it holds neither a log nor earlier answers to read; callers must tell the two apart.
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
            // False both for a query that fails and for one without rows, which is enough to
            // choose what to read.
            return q.exec(sql) && q.next();
        };
        if (has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'reviews'")))
            parts << QStringLiteral("SELECT course, word, reviewed_at, rating, rowid FROM reviews");
        // The table is looked for first, as the second query would fail without it. Answers
        // already taken in are in the log, and reading them again would count them twice.
        const bool taken = has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'review_imports'"))
                           && has(QStringLiteral("SELECT 1 FROM review_imports WHERE source = 'answers'"));
        // The 0 stands in the rowid column, so that both halves of the UNION ALL have five
        // columns. Ordered by time and rowid, an earlier answer thus comes before a logged review
        // of the same second.
        if (!taken && has(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'answers'")))
            parts << QStringLiteral("SELECT *, 0 FROM (") + answersAsReviewsSql() + QLatin1Char(')');
        if (parts.isEmpty())
            return QString();
    }
    // The filter stands outside the union, so that it holds for the log and the earlier answers
    // alike.
    return QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") WHERE ") + QLatin1String(ValidRows);
}

std::optional<std::vector<Review>> ReviewLog::read(Order order, QString *error)
{
    // A history not made yet is an empty log, not an error.
    if (!QFileInfo::exists(path()))
        return std::vector<Review>{};
    std::optional<QString> sql = validReviewsSql(error);
    if (!sql)
        return std::nullopt;
    if (sql->isEmpty())
        return std::vector<Review>{};
    // Columns 3 and 5 are reviewed_at and rowid: reviews of the same second come in the order
    // stored. Order::Stored leaves the sort out, for callers such as memory() that sort each
    // word's reviews themselves.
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

// Counts valid reviews, stopping at `atMost`: asked for 1000, a log of 2,000,000 ends the inner
// query after 1000 rows and gives 1000.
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
    // SQLite takes a negative LIMIT as no limit, so any negative `atMost` counts the whole log.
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
    // The rows ValidRows admits, told here: a text comparison in SQL per row costs a tenth of the read.
    Statement rows(m_file.database(), QStringLiteral("SELECT course, word, reviewed_at, rating FROM reviews"));
    std::vector<WordReviews> words;
    // Open addressing on a hash of the two texts, each place the hash and the word's place + 1:
    // one look into memory for most rows, where a table of linked nodes takes several.
    std::vector<std::pair<size_t, quint32>> places(1 << 16);
    // The key at index i belongs to words[i]; both lists grow together.
    std::vector<std::string> keys; // course, NUL, word: what a matching hash is checked against
    std::string key;
    struct Row
    {
        quint32 word;
        Rating rating;
        qint64 at;
    };
    std::vector<Row> flat;
    while (rows.next()) {
        // SQLite columns can hold any type, so the time's type is tested as ValidRows does with
        // typeof().
        if (rows.type(2) != SQLITE_INTEGER || !isReviewTime(rows.integer(2)))
            continue;
        // ValidRows puts no condition on the type of a rating, only on its range, so whole and
        // floating numbers both pass. Text sorts after all numbers in SQLite and fails the range
        // there, which the type test repeats here.
        const int ratingType = rows.type(3);
        const double rating = rows.real(3);
        if ((ratingType != SQLITE_INTEGER && ratingType != SQLITE_FLOAT) || !(rating >= 1 && rating <= 4))
            continue;
        const QByteArray course = rows.bytes(0), word = rows.bytes(1);
        key.assign(course.constData(), size_t(course.size()));
        key.push_back('\0');
        key.append(word.constData(), size_t(word.size()));
        const size_t hash = qHash(QByteArrayView(key.data(), qsizetype(key.size())), 0);
        // The table's size is a power of two, 65536 at first and doubled from there, so masking
        // with size - 1 gives the remainder without a division.
        size_t mask = places.size() - 1, at = hash & mask;
        // Goes on to the next place until it finds this word or an empty place. The hash is
        // compared first, so that texts are seldom read. The search ends because at least half of
        // the places are empty.
        while (places[at].second && (places[at].first != hash || keys[places[at].second - 1] != key))
            at = (at + 1) & mask;
        // Places hold the word's number plus 1, as 0 marks an empty one. An empty place means a
        // new word, which gets the next number.
        const size_t index = places[at].second ? places[at].second - 1 : words.size();
        if (index == words.size()) {
            places[at] = {hash, quint32(words.size() + 1)};
            words.push_back({QString::fromUtf8(course), QString::fromUtf8(word), {}});
            keys.push_back(key);
            // The 32,769th word makes 65,538, more than 65,536, and doubles the table. The stored
            // hashes place every entry again without looking at its text; as all the words differ,
            // the first empty place will do.
            if (words.size() * 2 > places.size()) { // kept at most half full
                std::vector<std::pair<size_t, quint32>> grown(places.size() * 2);
                mask = grown.size() - 1;
                for (const auto &place : places) {
                    if (!place.second)
                        continue;
                    size_t i = place.first & mask;
                    while (grown[i].second)
                        i = (i + 1) & mask;
                    grown[i] = place;
                }
                places.swap(grown);
            }
        }
        flat.push_back({quint32(index), Rating(rows.integer(3)), rows.integer(2)});
    }
    if (!rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    // Each word's reviews in one allocation, in the order read.
    std::vector<quint32> counts(words.size(), 0);
    // Counting first lets each list be reserved at its final size. Going through `flat` in order
    // afterwards keeps every word's reviews in the order read, which the stable sort in memoryOf()
    // relies on for equal times.
    for (const Row &r : flat)
        ++counts[r.word];
    for (size_t i = 0; i < words.size(); ++i)
        words[i].reviews.reserve(counts[i]);
    for (const Row &r : flat)
        words[r.word].reviews.emplace_back(r.at, r.rating);
    return words;
}

// Gives how many recent reviews had an earlier review of the same word, and how many of those were
// rated anything but Again. A missing or empty history gives the default share, not an error.
std::optional<RecallShare> ReviewLog::recentRecall(qint64 now, int count, const ReviewDays &days, QString *error)
{
    RecallShare share;
    if (!QFileInfo::exists(path()))
        return share;
    const std::optional<QString> sql = validReviewsSql(error);
    if (!sql)
        return std::nullopt;
    if (sql->isEmpty())
        return share;
    // Counted where the reviews are. A review counts when its word was reviewed before it (in time
    // order, then as stored): a word's first answer is no recall of it. In a log of this program's
    // own the recent reviews are found by their time and each one's earlier review by its word,
    // both indexed (a log of 2,000,000 reviews is not read whole); a history read as it is, with
    // its earlier answers, is counted from the reviews it gives.
    auto valid = [](const QString &alias) {
        // Puts the table's alias before both column names, so that the condition is about the
        // earlier review `e` and not about `r`.
        return QString::fromLatin1(ValidRows)
            .replace(QLatin1String("reviewed_at"), alias + QLatin1String(".reviewed_at"))
            .replace(QLatin1String("rating"), alias + QLatin1String(".rating"));
    };
    const QString counted = m_file.isPrepared()
        // (The recent ones' times are bounded by the window alone, within the valid years: a second
        // range on the same column would make SQLite search the index over all the years.)
        ? QStringLiteral("SELECT count(*), ifnull(sum(r.rating <> %1), 0) FROM reviews r WHERE r.reviewed_at >= ? "
                         "AND r.reviewed_at <= ? AND typeof(r.reviewed_at) = 'integer' AND r.rating BETWEEN 1 AND 4 "
                         "AND EXISTS (SELECT 1 FROM reviews e WHERE e.course = r.course "
                         "AND e.word = r.word AND e.reviewed_at <= r.reviewed_at "
                         "AND (e.reviewed_at < r.reviewed_at OR e.rowid < r.rowid) AND %2)")
              .arg(int(Rating::Again))
              .arg(valid(QStringLiteral("e")))
        : QStringLiteral("WITH v(course, word, at, rating, n) AS (") + *sql +
              QStringLiteral(") SELECT count(*), ifnull(sum(rating <> %1), 0) FROM v r WHERE at >= ? AND at <= ? "
                             "AND EXISTS (SELECT 1 FROM v e WHERE e.course = r.course AND e.word = r.word "
                             "AND (e.at < r.at OR (e.at = r.at AND e.n < r.n)))")
                  .arg(int(Rating::Again));
    Statement rows(m_file.database(), counted);
    constexpr qint64 LastValidSecond = 253402300799; // as ValidRows
    // The window is `count` learner's days with today as the last: for 30 days on day 100 it
    // begins at the start of day 71. Reviews later than `now` are left out by the upper bound
    // below.
    rows.bind(1, std::clamp(days.startOf(days.dayOf(now) - count + 1), qint64(0), LastValidSecond));
    rows.bind(2, std::clamp(now, qint64(0), LastValidSecond));
    if (!rows.next() || !rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    share.reviews = int(rows.integer(0));
    share.right = int(rows.integer(1));
    return share;
}

// Whether the cache tables can be used, making them if needed; it does not say that they are
// current. A history that is not prepared gets no tables, and the caller then works from the log.
// The file must have been opened before.
bool ReviewLog::cacheReady()
{
    if (!m_file.isPrepared())
        return false;
    QSqlDatabase db = m_file.database();
    QSqlQuery q(db);
    const BriefWait wait(db);
    // Every part of the cache, or it is made again (what exists stays).
    if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('review_memory', 'review_memory_by_due', "
                              "'review_memory_source', 'review_edits', 'reviews_added', 'reviews_changed', "
                              "'reviews_removed', 'reviews_by_word')"))
        && q.next() && q.value(0).toInt() == 8)
        return true;
    // All parts are made in one transaction, so a failure halfway leaves the file as it was. A new
    // cache has no row in review_memory_source, so the first read misses and fills it.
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

// The outer query gives a row only when the cache was made for this stamp and model. No row
// therefore means "not known" and gives nullopt, while a current cache with nothing due gives 0.
std::optional<int> ReviewLog::cachedDueCount(const QString &model, qint64 before)
{
    const std::optional<QString> stamp = logStamp(m_file.database());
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

std::optional<std::vector<WordMemory>> ReviewLog::cachedDue(const QString &model, qint64 before)
{
    const std::optional<QString> stamp = logStamp(m_file.database());
    if (!stamp)
        return std::nullopt;
    // The stamp and the rows in one read.
    QSqlDatabase db = m_file.database();
    // If no transaction could be started the rows are read all the same, and there is nothing to
    // commit at the end.
    const bool snapshot = db.transaction();
    std::optional<std::vector<WordMemory>> out;
    {
        // This block ends both queries before the commit below.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM review_memory_source WHERE stamp = ? AND model = ?"));
        q.addBindValue(*stamp);
        q.addBindValue(model);
        if (q.exec() && q.next()) {
            Statement rows(db, QStringLiteral("SELECT course, word, stability, difficulty, last_review, due, reviews "
                                              "FROM review_memory WHERE due < ?"));
            rows.bind(1, before);
            // Set before the first row, so that a current cache with nothing due returns an empty
            // list and not nullopt, which would make the caller replay the log.
            out.emplace();
            while (rows.next())
                out->push_back({QString::fromUtf8(rows.bytes(0)), QString::fromUtf8(rows.bytes(1)), {rows.real(2), rows.real(3)},
                                rows.integer(4), rows.integer(5), int(rows.integer(6))});
            // Rows read before an error are dropped, as a partial list would look like a complete
            // one.
            if (!rows.ok())
                out.reset();
        }
    }
    if (snapshot)
        db.commit();
    if (out)
        std::sort(out->begin(), out->end(), dueOrder);
    return out;
}

std::optional<std::vector<WordMemory>> ReviewLog::due(qint64 now, const FsrsParameters &w, double retention,
                                                      const ReviewDays &days, QString *error)
{
    if (!QFileInfo::exists(path()))
        return std::vector<WordMemory>{};
    if (!openForReading(error))
        return std::nullopt;
    // The first second of tomorrow: with days starting at 4, at 22:00 on a Tuesday it is Wednesday
    // 04:00, so everything due on Tuesday is included whatever the hour.
    const qint64 before = days.nextDayStart(now);
    if (cacheReady()) {
        if (std::optional<std::vector<WordMemory>> cached = cachedDue(modelKey(w, retention, days), before))
            return cached;
    }
    // Without a usable cache all memories are worked out, which also tries to store them for the
    // next call, and those due later are dropped. The order by due time stays.
    std::optional<std::vector<WordMemory>> all = memory(w, retention, days, error);
    if (all)
        all->erase(std::remove_if(all->begin(), all->end(), [before](const WordMemory &m) { return m.due >= before; }), all->end());
    return all;
}

// The whole cache if it was made for this stamp and model, otherwise nullopt. Any failure counts
// as a miss, so that the caller falls back on the log.
std::optional<std::vector<WordMemory>> ReviewLog::cachedMemory(const QString &model)
{
    const std::optional<QString> stamp = logStamp(m_file.database());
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
    if (!beginWriting(db))
        return;
    const std::optional<QString> stamp = logStamp(db);
    bool stored = stamp && Statement(db, QStringLiteral("DELETE FROM review_memory")).run()
                  && Statement(db, QStringLiteral("DELETE FROM review_memory_source")).run();
    if (stored) {
        // In the order of the table's key (nearly: SQLite orders UTF-8 bytes), so that most rows
        // go at the end of its b-tree.
        std::vector<const WordMemory *> byKey;
        // Pointers are sorted instead of the memories, which the caller still needs in due order.
        byKey.reserve(memory.size());
        for (const WordMemory &m : memory)
            byKey.push_back(&m);
        std::sort(byKey.begin(), byKey.end(), [](const WordMemory *a, const WordMemory *b) {
            return a->course != b->course ? a->course < b->course : a->word < b->word;
        });
        Statement insert(db, QStringLiteral("INSERT INTO review_memory VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (size_t i = 0; stored && i < byKey.size(); ++i) {
            const WordMemory &m = *byKey[i];
            stored = storeMemory(insert, m);
        }
        // Goes in the same transaction as the rows, so that no reader sees new rows under the
        // former stamp or model.
        Statement source(db, QStringLiteral("INSERT INTO review_memory_source VALUES (?, ?)"));
        source.bind(1, stamp.value_or(QString()));
        source.bind(2, model);
        stored = stored && source.run();
    }
    // Rolling back also undoes the two DELETEs above, so the former rows come back whole.
    if (!stored || !db.commit())
        db.rollback();
}

// Every word's memory, by due time: from the cache when it is current, otherwise replayed from the
// log. The cache only saves time: if it cannot be made or stored, the result is still worked out
// and returned, and only a failure to open or read the history is an error.
std::optional<std::vector<WordMemory>> ReviewLog::memory(const FsrsParameters &w, double retention, const ReviewDays &days,
                                                         QString *error)
{
    if (!QFileInfo::exists(path()))
        return std::vector<WordMemory>{};
    if (!openForReading(error))
        return std::nullopt;
    const QString model = modelKey(w, retention, days);
    const bool cached = cacheReady();
    if (cached) {
        if (std::optional<std::vector<WordMemory>> memory = cachedMemory(model))
            return memory;
    }
    // An unprepared history may keep its reviews in the earlier answers, which readByWord() does
    // not look at, so it is read through read(). No sorting is asked for, as each word's reviews
    // are sorted in memoryOf().
    if (!m_file.isPrepared()) {
        const std::optional<std::vector<Review>> log = read(Order::Stored, error);
        return log ? std::optional(rebuildMemory(*log, w, retention, days)) : std::nullopt;
    }
    // The log and its stamp are read in one snapshot, so that rows added meanwhile make the
    // stored cache out of date rather than missing from it.
    QSqlDatabase db = m_file.database();
    const bool snapshot = cached && db.transaction();
    const std::optional<QString> stamp = cached ? logStamp(db) : std::nullopt;
    std::optional<std::vector<WordReviews>> words = readByWord(error);
    // Ended as soon as the rows are in memory, so that the snapshot is not held while the model
    // replays them.
    if (snapshot)
        db.commit();
    if (!words)
        return std::nullopt;
    std::vector<WordMemory> memory = memoryOf(*words, w, retention, days);
    if (cached && stamp && logStamp(db) == stamp)
        storeCache(memory, model);
    return memory;
}

std::optional<int> ReviewLog::dueCount(qint64 now, const FsrsParameters &w, double retention, const ReviewDays &days,
                                       QString *error)
{
    if (!QFileInfo::exists(path()))
        return 0;
    if (!openForReading(error))
        return std::nullopt;
    const qint64 before = days.nextDayStart(now);
    // The count alone is asked of the cache, so no list of words is built unless the cache misses.
    if (cacheReady()) {
        if (const std::optional<int> count = cachedDueCount(modelKey(w, retention, days), before))
            return count;
    }
    const std::optional<std::vector<WordMemory>> all = memory(w, retention, days, error);
    if (!all)
        return std::nullopt;
    return int(std::count_if(all->begin(), all->end(), [before](const WordMemory &m) { return m.due < before; }));
}

// The same memories from a log already in memory. Only the times are checked here: ratings must
// already be from 1 to 4, as memoryOf() uses the last one as an index.
std::vector<WordMemory> rebuildMemory(const std::vector<Review> &log, const FsrsParameters &w, double retention,
                                      const ReviewDays &days)
{
    QHash<std::pair<QString, QString>, size_t> index;
    std::vector<WordReviews> words;
    for (const Review &r : log) {
        if (!isReviewTime(r.reviewedAt))
            continue;
        auto it = index.constFind({r.course, r.word});
        if (it == index.constEnd()) {
            // The new word's index is words.size() before it is added, so these two lines must
            // stay in this order.
            it = index.insert({r.course, r.word}, words.size());
            words.push_back({r.course, r.word, {}});
        }
        words[*it].reviews.emplace_back(r.reviewedAt, r.rating);
    }
    return memoryOf(words, w, retention, days);
}

std::vector<WordMemory> dueWords(const std::vector<WordMemory> &memory, const FsrsParameters &w, qint64 now,
                                 const ReviewDays &days)
{
    // Takes the words due by the end of today and puts those least likely to be remembered first.
    const qint64 before = days.nextDayStart(now);
    std::vector<std::pair<double, const WordMemory *>> due;
    for (const WordMemory &m : memory) {
        if (m.due < before)
            due.emplace_back(retrievability(w, m.state.stability, double(std::max<qint64>(days.elapsed(m.lastReview, now), 0))), &m);
    }
    // Words with equal recall, such as several reviewed once on the same day with the same rating,
    // follow dueOrder(), so the list is the same each time.
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : dueOrder(*a.second, *b.second);
    });
    std::vector<WordMemory> out;
    out.reserve(due.size());
    for (const auto &d : due)
        out.push_back(*d.second);
    return out;
}

// The number of words due on each of `count` days, today being index 0. A `count` of zero or less
// gives an empty list.
QList<int> dueForecast(const std::vector<WordMemory> &memory, qint64 now, const ReviewDays &days, int count)
{
    QList<int> counts(std::max(count, 0), 0);
    const qint64 today = days.dayOf(now);
    for (const WordMemory &m : memory) {
        // Overdue words have a negative difference and are counted today. With today as day 100, a
        // word due on day 103 goes to index 3, and is left out when `count` is 3.
        const qint64 day = std::max<qint64>(days.dayOf(m.due) - today, 0);
        if (day < counts.size())
            ++counts[day];
    }
    return counts;
}

// Up to `limit` words without a memory yet, course by course in the order given, each in the order
// of its pages. An empty list of courses means every course of the database. An error in any page
// gives up the whole list.
std::optional<QList<NewWord>> newWords(LessonDb &wordDb, const QStringList &courses,
                                       const std::vector<WordMemory> &memory, int limit, QString *error)
{
    QStringList keys = courses;
    if (keys.isEmpty() && !readCourseKeys(wordDb, &keys, error))
        return std::nullopt;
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
            // A word is known by its course and text together, so one studied in another course is
            // still new here.
            if (word.jp.isEmpty() || known.contains({course, word.jp}))
                continue;
            // Marked at once, so that a text occurring twice in a course is offered only once.
            known.insert({course, word.jp});
            out.append({course, word});
        }
    }
    return out;
}

} // namespace wf
