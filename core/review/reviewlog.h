#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/db/wordset.h"
#include "core/exercise/exercisecodes.h"
#include "core/history/historyfile.h"
#include "core/review/fsrs.h"
#include "core/review/reviewdays.h"

namespace wf {

class LessonDb;
struct WordReviews;

// One graded answer: the word it asked about (course key and Japanese text), when (Unix seconds,
// UTC) and how well.
struct Review
{
    QString course, word;
    qint64 reviewedAt = 0;
    Rating rating = Rating::Good;
    bool operator==(const Review &) const = default;
};

// What the model knows of one word, rebuilt from its reviews.
struct WordMemory
{
    QString course, word;
    MemoryState state;
    qint64 lastReview = 0; // Unix seconds
    qint64 due = 0;        // Unix seconds: the last review + the interval of its rating
    int reviews = 0;
    bool operator==(const WordMemory &) const = default;
};

// The share of reviews answered right (Hard, Good or Easy) over a span of days.
struct RecallShare
{
    int reviews = 0, right = 0;
    double share() const { return reviews > 0 ? double(right) / reviews : 0; }
};

// A word of a course that the log holds no review of.
struct NewWord
{
    QString course;
    Word word;
};

// The review log, table `reviews` of the history file: the truth every memory state is rebuilt
// from. Other tools may write it too; what they wrote counts at the next read. A review whose time
// is outside the years 1970 to 9999 is ignored (ignoredReviews() counts them).
//
// The memory of every word is kept as a cache in the same file (table `review_memory`, indexed on
// the due time), with what it was made from (table `review_memory_source`: the log's last rowid
// and a count of added, changed or removed rows kept by triggers, so that no read of the log is
// needed to tell; and the parameters, retention and learner's days): when any of these differs the
// cache is rebuilt from the log, else it is read as it is. A change this class makes (add,
// takeBack) brings the cache up to date for the words it touched alone, from their own reviews. It
// can always be removed and rebuilt. A history that may not be written is read as it is and the
// memory rebuilt in memory each time.
//
// A history SQLite finds damaged fails every read with a message that says so; adding to it moves
// it aside and starts a new one, as HistoryStore does with a run.
class ReviewLog
{
public:
    static constexpr int DefaultBusyTimeoutMs = 5000;
    // `busyTimeoutMs`: how long a write waits for another program's lock before it fails.
    explicit ReviewLog(QString historyPath, int busyTimeoutMs = DefaultBusyTimeoutMs);
    ~ReviewLog();
    ReviewLog(const ReviewLog &) = delete;
    ReviewLog &operator=(const ReviewLog &) = delete;

    QString path() const { return m_file.path(); }

    // Appends reviews in one transaction (with the cached memory of their words). False with
    // *error when nothing was stored (the reviews stay the caller's): a review without course or
    // word, with a rating outside 1..4 or a time outside 1970..9999, a history that is locked or
    // may not be written. When the history was damaged and moved aside, *setAsideAs is where the
    // old file is now. `once`: the journal's name of the write; reviews added once under it are not
    // added again.
    bool add(const QList<Review> &reviews, QString *error, QString *setAsideAs = nullptr, const QString &once = {});
    // Takes back one review (the latest row equal to it), as an undone answer does, and brings its
    // word's memory up to date. False with *error when it could not be removed; true with
    // *removed false when the log holds no such review.
    bool takeBack(const Review &review, QString *error, bool *removed = nullptr);
    // Why the last add failed (Other for a review refused before the file was tried).
    HistoryFile::Failure lastFailure() const { return m_refused ? HistoryFile::Failure::Other : m_file.lastFailure(); }
    const HistoryFile &file() const { return m_file; }
    // Every review, oldest first; no file gives an empty log (and makes none).
    std::optional<std::vector<Review>> all(QString *error);
    // The reviews of the log whose time lies outside 1970..9999, which every read leaves out.
    std::optional<int> ignoredReviews(QString *error);
    // How many reviews all() would give (at most `atMost` when it is not negative), without reading them.
    std::optional<qint64> size(QString *error, qint64 atMost = -1);

    // Every word's memory for these parameters, desired retention and days, in due order.
    std::optional<std::vector<WordMemory>> memory(const FsrsParameters &w, double retention, const ReviewDays &days,
                                                  QString *error);
    // The memory of the words due at `now` (on or before the learner's day of `now`), in due
    // order, from the cache when the log has not changed since it was made.
    std::optional<std::vector<WordMemory>> due(qint64 now, const FsrsParameters &w, double retention, const ReviewDays &days,
                                               QString *error);
    // How many words are due at `now` (on or before the learner's day of `now`), from the cache
    // when the log has not changed since it was made.
    std::optional<int> dueCount(qint64 now, const FsrsParameters &w, double retention, const ReviewDays &days,
                                QString *error);
    // The share answered right of the reviews of words already learned (every review of a word
    // after its first) on the `count` learner's days up to `now`.
    std::optional<RecallShare> recentRecall(qint64 now, int count, const ReviewDays &days, QString *error);

private:
    enum class Order { Stored, Time };
    bool openForReading(QString *error);
    bool write(const QList<Review> &reviews, QSqlError *problem, const QString &once);
    std::optional<std::vector<Review>> read(Order order, QString *error);
    // The SELECT of every valid review (course, word, reviewed_at, rating, rowid); empty when the
    // file holds none.
    std::optional<QString> validReviewsSql(QString *error);
    // The log of a prepared file, gathered by word.
    std::optional<std::vector<WordReviews>> readByWord(QString *error);
    // Makes the cache's tables when the file may be written and they are missing; false when it
    // cannot (the cache is then not used).
    bool cacheReady();
    // The cache's words due before `before`, when the cache is current; nullopt when it is not.
    std::optional<int> cachedDueCount(const QString &model, qint64 before);
    std::optional<std::vector<WordMemory>> cachedDue(const QString &model, qint64 before);
    std::optional<std::vector<WordMemory>> cachedMemory(const QString &model);
    void storeCache(const std::vector<WordMemory> &memory, const QString &model);

    HistoryFile m_file;
    bool m_refused = false;
};

// Keeps the cached memory of every word current through a change of the log made inside a write
// transaction on the history file (by ReviewLog or by whatever writes reviews): made before the
// change, it notes whether the cache is current; finish(), after the change and in the same
// transaction, makes the memory of the changed words again from their own reviews and marks the
// cache current. When the cache was not current, nothing is done (it is rebuilt when next read).
class CachedMemoryUpdate
{
public:
    explicit CachedMemoryUpdate(const QSqlDatabase &db);
    // False when the cache was not current or could not be written (it is then out of date).
    bool finish(const QList<std::pair<QString, QString>> &words);

private:
    QSqlDatabase m_db;
    std::optional<QString> m_model; // the cache's model, when it was current
};

// Every word's memory from the log (in any order; reviews of one word at the same second keep
// their order; times outside 1970..9999 left out), for a desired retention, on the learner's days;
// in due order (then course and word). A word is due at the start of its last review's day plus
// the interval of the rating.
std::vector<WordMemory> rebuildMemory(const std::vector<Review> &log, const FsrsParameters &w, double retention,
                                      const ReviewDays &days);
// The words due at `now` (due on or before the learner's day of `now`), most forgotten first:
// lowest retrievability after the days since their last review.
std::vector<WordMemory> dueWords(const std::vector<WordMemory> &memory, const FsrsParameters &w, qint64 now,
                                 const ReviewDays &days);
// The number of words due on each of the `count` learner's days from the one of `now` (words
// overdue count on the first).
QList<int> dueForecast(const std::vector<WordMemory> &memory, qint64 now, const ReviewDays &days, int count = 30);

// The words of `courses` (empty: every course of the word database's two course lists) that
// `memory` has no entry for, course after course in the order of each course's words, at most
// `limit`. Reads through `wordDb` without moving its cursor.
std::optional<QList<NewWord>> newWords(LessonDb &wordDb, const QStringList &courses,
                                       const std::vector<WordMemory> &memory, int limit, QString *error);

} // namespace wf
