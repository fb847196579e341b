#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/exercise/exercisecodes.h"
#include "core/exercise/exerciseshared.h"
#include "core/exercise/runview.h"
#include "core/exercise/scoring.h"

namespace wf {

class LessonDb;

// One answer given to a question, as a review of the word it asks about needs it.
struct GivenAnswer
{
    ExerciseKind kind = ExerciseKind::Choice;
    std::optional<Direction> direction; // of the practice and the game
    QString course;    // the key of the course the question belongs to
    QString word;      // the Japanese word the question's row names (may be empty or wrong in odd sets)
    QString sound, start, end; // the question's clip, which names the word when its text does not
    bool right = false;
    bool stored = true; // the answer itself was stored (or queued to be)
    // Earlier answers to the same question in this run (only the dictation takes more than one).
    bool earlierWrong = false;
    bool earlierRight = false;
    qint64 serial = 0; // tells this answer apart from every other of the process (takenBack() names it)
};

// The rows of a run made of rows of several sets (a review): its records in the order asked, and
// the course each one belongs to.
struct RunRows
{
    std::vector<qint64> rowIds;
    QHash<qint64, QString> courses; // by row id
};

// What the practice, the game and the dictation do alike: load a set of the current course, start a
// run on question 1, mark and store an answer, advance on the second tick of the advance timer after
// an answer, hand in, and go back to question 1 when the results are closed. The exercises add what
// they show and how an answer is given.
class ExerciseRun : public QObject
{
    Q_OBJECT
public:
    ~ExerciseRun() override;

    virtual const RunView &runView() const = 0;
    // The kind of the set loaded last.
    virtual ExerciseKind kind() const = 0;
    // The set the results of a run score (without the answer writer).
    virtual ScoredSet scoredSet() const = 0;
    // The advance timer's tick (`lxtime`, `txtime`).
    virtual void advanceTick() = 0;

    void setShuffle(bool ticked) { m_shuffle = ticked; }
    virtual void setShowAnswer(bool ticked); // show the right answer after a wrong answer
    void setAutoNext(bool ticked);           // advance automatically; the next button otherwise
    // Hands the run in (the hand-in buttons): the advance stops, the results are asked for.
    void submit();
    // After the results of this exercise were closed.
    void resultsClosed();
    // Takes the last answer of the run back (Ctrl+Z): its record gets the answer it held before,
    // the counts and the order are as they were, and its question is shown again, to be answered
    // anew. Every answer of the run can be taken back, the latest first, until the run is handed
    // in. False when there is none.
    bool takeBack();
    bool canTakeBack() const { return !m_takeBacks.empty() && runView().submitEnabled; }
    // Whether the loaded records are rows of several sets (a review).
    bool rowsLoaded() const { return m_rows.has_value(); }
    const std::optional<RunRows> &loadedRows() const { return m_rows; }

signals:
    void changed();
    void submitted();
    // An answer was marked, right after it was counted and stored.
    void answered(const wf::GivenAnswer &answer);
    // The answer with this serial was taken back (takeBack()).
    void takenBack(qint64 serial);

protected:
    ExerciseRun(ExerciseShared &shared, LessonDb *db, ExerciseTimer advanceTimer,
                std::function<QString()> courseKey, QObject *parent);

    virtual RunView &mutableRunView() = 0;
    // What an exercise adds to handing in, before the advance stops.
    virtual void handIn() {}
    // Whether an answer is followed by the automatic advance: when it is ticked, unless the
    // exercise has no next button and always goes on.
    virtual bool advancesAutomatically() const { return m_autonext; }

    QString courseKey() const { return m_courseKey ? m_courseKey() : QString(); }
    // Loads set `setId` of `table` as the current exercise; fails when it cannot be read.
    bool loadSet(const QString &table, const QString &setId, QString *error);
    // Counters to zero and question 1 selected.
    void beginRun();
    // The next question number; selects it and says true while it is within the `count` questions
    // of the run.
    bool stepQuestion(int count);
    // The right or wrong answer `nin` counted and stored with its verdict; the advance timer runs on
    // when automatic advance is on. In a review, a record answered wrong is asked again later in
    // the run, until answered right. `typed`: what the learner gave, shown again when the answer is
    // taken back.
    void recordAnswer(bool right, const QString &nin, const QString &typed = {});
    // What an exercise shows when a question is asked again after its answer was taken back.
    virtual void reopen(const QString &typed) { Q_UNUSED(typed); }
    // Loads rows of several sets of `table` as the current exercise, in their order.
    bool loadRows(const QString &table, const RunRows &rows, QString *error);
    // The Japanese word the current record asks about, as the record writes it.
    virtual QString currentWord() const = 0;
    // The course the current record belongs to.
    QString currentCourse() const;
    // Called by the advance timer's tick: true on the second tick after an answer.
    bool advanceDue();
    void stopAdvance() { m_shared.setTimer(m_advanceTimer, false); }
    // The current record's clip (`tingdu`, `langdu`).
    void playCurrent();
    // The question number shown after the results were closed.
    virtual void showListNo(int no) { mutableRunView().listNo = no; }

    ExerciseShared &m_shared;
    LessonDb *m_db;
    bool m_shuffle = false;
    bool m_autonext = true;
    bool m_showanswer = true;

private:
    std::function<QString()> m_courseKey;
    ExerciseTimer m_advanceTimer;
    int m_tick = 0;
    std::optional<RunRows> m_rows;
    // The answers already given to the question on screen.
    int m_answeredNo = 0;
    bool m_earlierWrong = false, m_earlierRight = false;

    // What an answer changed, to take it back.
    struct TakeBack
    {
        qint64 serial = 0;
        ExerciseShared::Progress before;
        QString nin, shuru; // what the record held before
        bool stored = false;
        int answeredNo = 0;
        bool earlierWrong = false, earlierRight = false;
        QString typed;
    };
    std::vector<TakeBack> m_takeBacks;
};

} // namespace wf
