#pragma once
#include <QHash>
#include <QString>
#include <optional>

#include "core/daily/coursewords.h"
#include "core/exercise/exerciserun.h"
#include "core/daily/memoryview.h"

namespace wf {

// How an answer grades the word it asks about: multiple choice and game right Good, wrong Again;
// dictation right at the first try Good, right after a wrong try Hard, wrong Again. A question is
// graded at most once wrong and once right in a run: a dictation word typed wrong twice is one
// Again, one typed again after it was right is no further review. None for anything else.
std::optional<Rating> ratingOf(const GivenAnswer &answer);

// Turns the answers of the exercises into reviews of the words they ask, written to the review
// log of the history file when the answer is given.
class AnswerReviews
{
public:
    // `words`: the word data source, through which the courses' vocabulary sets are read.
    AnswerReviews(const QString &historyPath, LessonDb *words);

    // The review an answer makes at `now` (Unix seconds), or none: an answer that grades nothing,
    // or whose word is not in its course's vocabulary set (a review of a wrong word would be worse
    // than none).
    std::optional<Review> reviewOf(const GivenAnswer &answer, qint64 now);
    // Writes the review of an answer. False with *error when it was not kept; true when it was, or
    // when the answer makes none. *setAsideAs: where a damaged history was moved before a new one
    // took the review.
    bool record(const GivenAnswer &answer, qint64 now, QString *error, QString *setAsideAs = nullptr);
    // Takes back the review the answer with this serial wrote (its answer was taken back): the log
    // and the word's memory are as before the answer. True when there was none; false with *error
    // when the log could not be written.
    bool takeBack(qint64 serial, QString *error);
    // For reviews written elsewhere (the write queue): notes the review an answer wrote, and takes
    // that note back when the answer is taken back (none when it wrote no review).
    void noteWritten(qint64 serial, const Review &review) { m_written.insert(serial, review); }
    std::optional<Review> takeWritten(qint64 serial);

    CourseWords &courseWords() { return m_words; }

private:
    MemoryView m_log; // written to only
    QHash<qint64, Review> m_written; // by the serial of the answer that wrote it
    CourseWords m_words;
};

} // namespace wf
