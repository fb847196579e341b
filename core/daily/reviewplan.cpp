/*
 * Turns the words due for review into row numbers of the lesson databases, which an exercise can
 * then run through. Items keep the order they are given in; each is looked up in its own course,
 * and one without a matching row is counted as missing instead of stopping the rest. wordRows()
 * finds the words themselves, questionRows() the question of each word in one direction. Both keep
 * the first reason for a failure in *error, so the caller should pass it empty.
 */
#include "core/daily/reviewplan.h"

#include <QHash>

#include "core/daily/memoryview.h"
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/exercise/questionengine.h"

namespace wf {

std::optional<Direction> reviewDirection(ReviewExercise exercise)
{
    switch (exercise) {
    case ReviewExercise::ChooseWord: return Direction::MeaningToWord;
    case ReviewExercise::ChooseMeaning: return Direction::WordToMeaning;
    case ReviewExercise::HearChooseWord: return Direction::SoundToWord;
    // These two have no multiple-choice direction and fall out to nullopt. Without a default
    // label, compilers can warn when a new exercise is not handled here.
    case ReviewExercise::Dictation:
    case ReviewExercise::Listening: break;
    }
    return std::nullopt;
}

QList<ReviewItem> reviewItems(const std::vector<WordMemory> &due)
{
    QList<ReviewItem> items;
    for (const WordMemory &m : due)
        items.append({m.course, m.word});
    return items;
}

std::optional<std::vector<qint64>> dueWordRows(const DataTree &tree, LessonDb &words, qint64 now, QString *error)
{
    MemoryView view(tree);
    // The empty filter lets through words no course holds any longer; they drop out in wordRows()
    // below.
    const std::optional<std::vector<WordMemory>> due = view.due(now, {}, error);
    if (!due)
        return std::nullopt;
    CourseWords courseWords(&words);
    // Lookup failures are not reported: only an unreadable log makes this function fail.
    return wordRows(courseWords, reviewItems(*due), nullptr).rows.rowIds;
}

ReviewRows wordRows(CourseWords &words, const QList<ReviewItem> &items, QString *error)
{
    ReviewRows out;
    for (const ReviewItem &item : items) {
        QString why;
        // A review item knows only the text, so the sound, start and end that questionRows()
        // passes stay empty.
        const CourseWord *w = words.find(item.course, item.word, {}, {}, {}, &why);
        // The word found must have exactly the item's text; a find() result with another text
        // counts as missing.
        if (!w || w->jp != item.word) {
            if (!why.isEmpty() && error && error->isEmpty())
                *error = why;
            ++out.missing;
            continue;
        }
        out.rows.rowIds.push_back(w->rowId);
        out.rows.courses.insert(w->rowId, item.course);
    }
    return out;
}

ReviewRows questionRows(CourseWords &words, LessonDb &practice, Direction direction, const QList<ReviewItem> &items,
                        QString *error)
{
    // Per course: the question row of each of its words, by the word's Japanese text.
    QHash<QString, QHash<QString, qint64>> questions;
    const QString table = lessontable::Practice;
    QStringList columns;
    for (const PracticeColumn c : {PracticeColumn::Timu, PracticeColumn::Daan, PracticeColumn::Xuanxiang, PracticeColumn::A,
                                   PracticeColumn::B, PracticeColumn::C, PracticeColumn::D, PracticeColumn::Sound,
                                   PracticeColumn::Start, PracticeColumn::End})
        columns << columnName(c);
    ReviewRows out;
    for (const ReviewItem &item : items) {
        // The entry is made before reading, so each course is read once, even when its set is
        // empty or the read fails.
        if (!questions.contains(item.course)) {
            QHash<QString, qint64> &byWord = questions[item.course];
            std::vector<qint64> ids;
            const QString setId = questionSetId(item.course, direction);
            QString why;
            if (!practice.readSetRowIds(table, setId, &ids, &why)
                || !practice.readRows(table, ids, columns,
                                      [&](qint64 id, const QString *v) {
                                          const auto field = [&](const QString &name) {
                                              // The values arrive in the order of `columns`, so
                                              // only names from that list may be asked for here.
                                              return v[columns.indexOf(name)];
                                          };
                                          const CourseWord *w = words.find(item.course, questionWord(direction, field),
                                                                           field(columnName(PracticeColumn::Sound)),
                                                                           field(columnName(PracticeColumn::Start)),
                                                                           field(columnName(PracticeColumn::End)), &why);
                                          // The key is the course word's own text, which is what
                                          // the items carry. When several questions belong to one
                                          // word, the first row read wins.
                                          if (w && !byWord.contains(w->jp))
                                              byWord.insert(w->jp, id);
                                      },
                                      &why)) {
                // Questions gathered before the failure stay usable; the course's other words are
                // counted as missing below.
                if (error && error->isEmpty())
                    *error = why;
            }
        }
        // The -1 stands for a word without a question.
        const qint64 id = questions[item.course].value(item.word, -1);
        if (id < 0) {
            ++out.missing;
            continue;
        }
        out.rows.rowIds.push_back(id);
        out.rows.courses.insert(id, item.course);
    }
    return out;
}

} // namespace wf
