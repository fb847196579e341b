#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/base/datatree.h"
#include "core/daily/coursewords.h"
#include "core/exercise/exercisecodes.h"
#include "core/exercise/exerciserun.h"
#include "core/review/reviewlog.h"

namespace wf {

class LessonDb;

// The key and the name under which the runs of today's review are kept in the history.
inline const QString ReviewCourseKey = QStringLiteral("复习");
inline const QString ReviewCourseName = QStringLiteral("今日复习");

// One word of a review: its course key and its Japanese text.
struct ReviewItem
{
    QString course, word;
    bool operator==(const ReviewItem &) const = default;
};

// The exercises a review can be run in.
enum class ReviewExercise { ChooseWord, ChooseMeaning, HearChooseWord, Dictation, Listening };
// The multiple-choice direction of an exercise; none for the dictation and the listening.
std::optional<Direction> reviewDirection(ReviewExercise exercise);

// What a review is made of, as rows of the lesson databases.
struct ReviewRows
{
    RunRows rows;
    int missing = 0; // words left out: not in their course's set, or without a question in the direction
};

// The due words of today's review in the order given (most forgotten first).
QList<ReviewItem> reviewItems(const std::vector<WordMemory> &due);

// The rows (table study) of the words due at `now` in every course of the tree, most forgotten
// first, read through `words` (without moving its cursor); words no course holds are left out.
// Nullopt with *error when the review log cannot be read.
std::optional<std::vector<qint64>> dueWordRows(const DataTree &tree, LessonDb &words, qint64 now, QString *error);

// The rows of the words (table study): the dictation's and the listening's.
ReviewRows wordRows(CourseWords &words, const QList<ReviewItem> &items, QString *error);
// The question of each word in a direction (table lianxi: the course's question set of that
// direction, whose wrong options are words of the same course).
ReviewRows questionRows(CourseWords &words, LessonDb &practice, Direction direction, const QList<ReviewItem> &items,
                        QString *error);

} // namespace wf
