#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/db/lessondb.h"
#include "core/exercise/exercisecodes.h"

namespace wf {

class AnswerWriter;

// The set a results window scores: practice and game (`lianxikind` 1, table lianxi of the practice
// database) or dictation (`lianxikind` 2, table study of the word database).
struct ScoredSet
{
    ExerciseKind kind = ExerciseKind::Choice;
    std::optional<Direction> direction; // of the practice and the game
    QString databasePath;   // the file the set lives in
    QString table;          // `scoretable`
    QString setId;          // `scoreid`
    int count = 0;          // number of questions, as the exercise's count label shows it
    AnswerWriter *writer = nullptr; // the queue the exercise stores its answers through, if any
    std::vector<qint64> rowIds; // a run of rows of several sets (a review): these rows, not the set
};

// `scorevalue`: right / answered * 100 rounded to a whole number, halves to the even neighbour;
// answered = right + wrong, and 0 answered counts as 1.
int scoreValue(int right, int wrong);
// Questions not answered: count - right - wrong, 0 when that is negative (a dictation word can be
// confirmed more than once).
int notAnswered(int count, int right, int wrong);

// The learner's answer as the results list shows it: a dictation answer is stored with a "." after
// the typed text, which is not shown.
QString shownAnswer(ExerciseKind kind, const QString &nin);

// One row of the results list.
struct ResultRow
{
    QString timu;  // prompt
    QString daan;  // right answer
    QString nin;   // the learner's answer
    QString shuru; // verdict
    QString sound, start, end; // the question's clip
};

// The records of a scored set, read and reset through a data source of its own (the exercise's data
// source keeps its cursor and bound displays). With the set's answer writer, the records are read
// as they will be once the writes waiting in its queue are stored, and the reset is queued behind
// them.
class ScoreSheet
{
public:
    bool open(const ScoredSet &set, QString *error = nullptr);
    const ScoredSet &set() const { return m_set; }

    // The set's records in query order (`duicuosj`), or only those answered wrong (`wrongquery`).
    bool rows(bool wrongOnly, QList<ResultRow> *out, QString *error = nullptr);
    // `huanyuan` on the records: every record of the set gets nin "您未做此题" and shuru "?",
    // asked or not. A record that cannot be written does not stop the others; false then. Queued
    // on the set's writer, when it has one.
    bool reset(QString *error = nullptr);

private:
    LessonDb m_db;
    ScoredSet m_set;
};

} // namespace wf
