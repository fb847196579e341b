#pragma once
#include <QList>
#include <optional>
#include <QString>
#include <vector>

#include "core/base/datatree.h"
#include "core/daily/coursewords.h"
#include "core/daily/memoryview.h"
#include "core/daily/reviewplan.h"

namespace wf {

class LessonDb;

// Today's review as the main window offers it: the due words of every course, most forgotten
// first, the new words added on request, the desired retention, and the rows a run of the chosen
// exercise is made of.
class DailyReview
{
public:
    // `words` and `practice`: the trainer's two data sources (read without moving their cursors).
    DailyReview(DataTree tree, LessonDb *words, LessonDb *practice);

    // Reads the settings and the review log again: the words due at `now`. The new words added
    // stay, unless answered meanwhile. False with *error when the log cannot be read (no words are
    // due then).
    bool refresh(qint64 now, QString *error);
    const QList<ReviewItem> &due() const { return m_due; }
    const QList<ReviewItem> &added() const { return m_added; } // new words
    QList<ReviewItem> items() const { return m_due + m_added; } // the order of the run
    int courseCount() const; // courses the due words come from (the new words left out)

    // Adds words never answered, up to the daily limit less the words first answered today, from
    // `firstCourse` first, then the courses of the tree in their order. The number added (0 when
    // the limit is reached or every word was answered); nullopt with *error on a failure.
    std::optional<int> addNewWords(const QString &firstCourse, qint64 now, QString *error);
    int newPerDay() const { return m_view.settings().newPerDay; }

    double retention() const { return m_view.settings().retention; }
    // Stores the retention (kept within its range) and counts the due words with it; false with
    // *error when it could not be stored (it applies to this review all the same).
    bool setRetention(double retention, qint64 now, QString *error);

    // The rows of a run of the items in an exercise; words without a row there are counted in
    // `missing`.
    ReviewRows rows(ReviewExercise exercise, QString *error);

private:
    void countDue(qint64 now);
    // Every word's memory as last read (none when the log could not be read).
    const std::vector<WordMemory> &memory();

    MemoryView m_view;
    LessonDb *m_wordDb;
    LessonDb *m_practice;
    CourseWords m_words;
    QList<ReviewItem> m_due, m_added;
};

} // namespace wf
