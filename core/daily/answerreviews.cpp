/*
 * Grades an answer, finds its word in the course's vocabulary and logs the review. Reviews are
 * remembered by the answer's serial, so that taking the answer back can find the very review to
 * remove.
 */
#include "core/daily/answerreviews.h"

namespace wf {

std::optional<Rating> ratingOf(const GivenAnswer &answer)
{
    // A dictation word typed wrong, wrong, then right gives Again, nothing, then Hard; any further
    // try gives nothing.
    if (answer.earlierRight || (!answer.right && answer.earlierWrong))
        return std::nullopt;
    if (!answer.right)
        return Rating::Again;
    return answer.kind == ExerciseKind::Dictation && answer.earlierWrong ? Rating::Hard : Rating::Good;
}

AnswerReviews::AnswerReviews(const QString &historyPath, LessonDb *words)
    : m_log(historyPath)
    , m_words(words)
{
}

std::optional<Review> AnswerReviews::reviewOf(const GivenAnswer &answer, qint64 now)
{
    const std::optional<Rating> rating = ratingOf(answer);
    if (!rating || answer.course.isEmpty())
        return std::nullopt;
    const CourseWord *word = m_words.find(answer.course, answer.word, answer.sound, answer.start, answer.end, nullptr);
    if (!word)
        return std::nullopt;
    return Review{answer.course, word->jp, now, *rating};
}

bool AnswerReviews::record(const GivenAnswer &answer, qint64 now, QString *error, QString *setAsideAs)
{
    const std::optional<Review> review = reviewOf(answer, now);
    if (!review)
        return true;
    if (!m_log.add({*review}, error, setAsideAs))
        return false;
    // Noted only once the log has kept it, so takeBack() does not look for a review that was never
    // written.
    m_written.insert(answer.serial, *review);
    return true;
}

std::optional<Review> AnswerReviews::takeWritten(qint64 serial)
{
    const auto written = m_written.constFind(serial);
    if (written == m_written.constEnd())
        return std::nullopt;
    const Review review = *written;
    m_written.erase(written);
    return review;
}

bool AnswerReviews::takeBack(qint64 serial, QString *error)
{
    const auto written = m_written.constFind(serial);
    if (written == m_written.constEnd())
        return true;
    // On failure the note stays, so taking back can be tried again.
    if (!m_log.takeBack(*written, error))
        return false;
    m_written.erase(written);
    return true;
}

} // namespace wf
