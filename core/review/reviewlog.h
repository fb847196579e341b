#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/db/wordset.h"
#include "core/exercise/exercisecodes.h"
#include "core/history/historyfile.h"
#include "core/review/fsrs.h"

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

// The rating a graded answer gives its word: multiple choice and the game, right Good and wrong
// Again; the dictation, right at the first try Good, right after a wrong try Hard, wrong Again.
Rating answerRating(ExerciseKind kind, bool right, bool afterWrongTry = false);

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
// from. Other tools may write it too; what they wrote counts at the next read.
//
// The memory of every word is kept as a cache in the same file (table `review_memory`, indexed on
// the due time), with what it was made from (table `review_memory_source`: the log's row count,
// its last rowid, a count of changed or removed rows kept by triggers, and the parameters and
// retention): when any of these differs the cache is rebuilt from the log, else it is read as it
// is. It can always be removed and rebuilt. A history that may not be written is read as it is and
// the memory rebuilt in memory each time.
//
// A history SQLite finds damaged fails every read with a message that says so; adding to it moves
// it aside and starts a new one, as HistoryStore does with a run.
class ReviewLog
{
public:
    explicit ReviewLog(QString historyPath);
    ~ReviewLog();
    ReviewLog(const ReviewLog &) = delete;
    ReviewLog &operator=(const ReviewLog &) = delete;

    QString path() const { return m_file.path(); }

    // Appends reviews in one transaction. False with *error when nothing was stored (the reviews
    // stay the caller's): a review without course or word or with a rating outside 1..4, a history
    // that is locked or may not be written. When the history was damaged and moved aside,
    // *setAsideAs is where the old file is now.
    bool add(const QList<Review> &reviews, QString *error, QString *setAsideAs = nullptr);
    // Every review, oldest first; no file gives an empty log (and makes none).
    std::optional<std::vector<Review>> all(QString *error);
    // How many reviews all() would give (at most `atMost` when it is not negative), without reading them.
    std::optional<qint64> size(QString *error, qint64 atMost = -1);

    // Every word's memory for these parameters and desired retention, in due order.
    std::optional<std::vector<WordMemory>> memory(const FsrsParameters &w, double retention, QString *error);
    // How many words are due at `now` (on or before the end of that UTC day), from the cache when
    // the log has not changed since it was made.
    std::optional<int> dueCount(qint64 now, const FsrsParameters &w, double retention, QString *error);
    // The share of the reviews of the `days` days up to `now` answered right.
    std::optional<RecallShare> recentRecall(qint64 now, int days, QString *error);

private:
    enum class Order { Stored, Time };
    bool openForReading(QString *error);
    bool write(const QList<Review> &reviews, QSqlError *problem);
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
    std::optional<std::vector<WordMemory>> cachedMemory(const QString &model);
    // The log's state as the cache records it, or nullopt when it cannot be read.
    std::optional<QString> logStamp();
    void storeCache(const std::vector<WordMemory> &memory, const QString &model);

    HistoryFile m_file;
};

// Every word's memory from the log (in any order; reviews of one word at the same second keep
// their order), for a desired retention; in due order (then course and word).
std::vector<WordMemory> rebuildMemory(const std::vector<Review> &log, const FsrsParameters &w, double retention);
// The words due at `now` (due on or before the end of that UTC day), most forgotten first: lowest
// retrievability after the whole days since their last review.
std::vector<WordMemory> dueWords(const std::vector<WordMemory> &memory, const FsrsParameters &w, qint64 now);
// The number of words due on each of the `days` UTC days from the one of `now` (words overdue
// count on the first).
QList<int> dueForecast(const std::vector<WordMemory> &memory, qint64 now, int days = 30);
// The first second of the UTC day after the one of `now`.
qint64 nextUtcDay(qint64 now);

// The words of `courses` (empty: every course of the word database's two course lists) that
// `memory` has no entry for, course after course in the order of each course's words, at most
// `limit`. Reads through `wordDb` without moving its cursor.
std::optional<QList<NewWord>> newWords(LessonDb &wordDb, const QStringList &courses,
                                       const std::vector<WordMemory> &memory, int limit, QString *error);

} // namespace wf
