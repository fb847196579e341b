#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "core/exercise/runorder.h"
#include "core/media/clippoll.h"
#include "core/base/datatree.h"
#include "core/media/effects.h"

class QTimer;

namespace wf {

class Effects;
class ExerciseRun;
class LessonDb;
class Player;

// The order of a run (`luanxun`): orderlist[k - 1] for k = 1 to itemtotal is a permutation of 1 to
// itemtotal, drawn by swapping each position i with a position j = floor(r * itemtotal) + 1, r uniform
// in [0, 1). The draws come from one generator for the whole process that is never seeded from
// anything changing: the first order drawn after a start is the same at every start.
QList<int> drawOrder(int itemtotal);

// The exercise timers. Periods: `lxtime` 500 ms (practice and game advance), `txtime` 1000 ms
// (dictation advance), `playtime` 20 ms (end poll of an exercise clip).
enum class ExerciseTimer { Lxtime, Txtime, Playtime };
int timerPeriodMs(ExerciseTimer timer);

// Run state that the practice, the game and the dictation share: the question list `list1`, the
// order, the question number, the counters, the current key, the clip marks and the clip poll
// `playtime`. The timers' ticks come in through tick(); timerSwitched() says when to start or stop a
// timer (ExerciseTimers does that wiring).
class ExerciseShared : public QObject
{
    Q_OBJECT
public:
    ExerciseShared(DataTree tree, Player *player, Effects *effects, QObject *parent = nullptr);

    int lianxikind() const; // which exercise the results score: 1 practice and game, 2 dictation; 0 before any
    // The exercise whose set was loaded last; null before any.
    ExerciseRun *current() const { return m_current; }
    const QStringList &list1() const { return m_list1; } // idd (row id for rows of several sets) of every record, in query order
    const QList<int> &orderlist() const { return m_orderlist; } // [k - 1]: the record asked as question k when shuffled
    int itemtotal() const { return m_itemtotal; } // number of records of the loaded set
    int curno() const { return m_curno; }         // 1-based number of the current question of the run
    QString curidd() const { return m_curidd; }   // idd of the current question's record
    // The questions of the run answered right and wrong, each record counted once, by its last
    // answer (a dictation word typed wrong, then right, is one right answer), as its row shows it.
    int rightcount() const { return m_rightcount; }
    int wrongcount() const { return m_wrongcount; }
    double clipstart() const { return m_clipstart; } // marks of the last exercise clip, seconds
    double clipend() const { return m_clipend; }
    const DataTree &tree() const { return m_tree; }

    void setCurrent(ExerciseRun *run) { m_current = run; }
    // The exercise whose advance runs on `timer` (Lxtime, Txtime).
    void attach(ExerciseTimer timer, ExerciseRun *run) { m_advance[int(timer)] = run; }
    void detach(ExerciseRun *run);
    void setCurno(int curno) { m_curno = curno; }
    // The current question's record answered right or wrong: its verdict in the counts.
    void countAnswer(bool right);
    void resetCounts();
    // A new run: no answer counted, nothing asked again, question 1 next.
    void beginRun();
    // Which record each question asks, and those asked again.
    RunOrder &order() { return m_order; }
    const RunOrder &order() const { return m_order; }

    // What an answer changes of the run: the question on screen, the counts and the order.
    struct Progress
    {
        int curno = 0;
        QString curidd;
        QHash<QString, bool> verdicts; // by record key: right
        int rightcount = 0, wrongcount = 0;
        RunOrder order;
    };
    Progress progress() const;
    // Back to a progress taken earlier in the same run (the cursor is not moved).
    void restore(const Progress &progress);

    void luanxun() { m_orderlist = drawOrder(m_itemtotal); }
    // Loads a set on `db`: the set query, itemtotal from the record count, a new order (`luanxun`),
    // list1 (`list1add`), curno = 1, the cursor on the first record. Fails when the set cannot be
    // read (itemtotal is then 0).
    bool loadSet(LessonDb &db, const QString &table, const QString &setId, QString *error);
    // Loads rows of several sets (a review) as a set: the same, with the row ids in the place of the
    // idd, which repeat from set to set.
    bool loadRows(LessonDb &db, const QString &table, const std::vector<qint64> &rowIds, QString *error);
    // list1add / list2add: list1 from the first record of `db` to the end; curno = 1.
    void fillList(LessonDb &db);
    // Selects question k: the record the run order gives it (record number orderlist[k - 1] when
    // `shuffle`, else k, unless a record asked again comes first); curidd becomes its idd and `db`
    // is placed on that record. False (and a problem) when it cannot be found.
    bool selectQuestion(LessonDb &db, int k, bool shuffle);
    // Places `db` on the record of curidd (it may have moved since the question was selected).
    bool locateCurrent(LessonDb &db);
    // Writes the learner's answer and verdict into the current question's record, in one row
    // update. A failure is reported through problem(); the run goes on.
    bool storeAnswer(LessonDb &db, const QString &nin, const QString &shuru);

    // tingdu / langdu: plays the clip of a record (marks as stored text) once, with `playtime` on.
    void playClip(const QString &sound, const QString &start, const QString &end);
    void tickPlaytime();
    // A tick of `timer`: the clip poll, or the advance of the exercise attached to it.
    void tick(ExerciseTimer timer);

    void effect(Effect effect);
    void setTimer(ExerciseTimer timer, bool on);
    bool timerOn(ExerciseTimer timer) const { return m_timerOn[int(timer)]; }
    void stopTimers();
    void reportProblem(const QString &message) { emit problem(message); }

signals:
    void timerSwitched(wf::ExerciseTimer timer, bool on);
    void problem(const QString &message);

private:
    bool load(LessonDb &db, bool ok);
    QString recordKey(const LessonDb &db) const; // idd, or the row id
    bool find(LessonDb &db, const QString &key) const;

    DataTree m_tree;
    Player *m_player;
    Effects *m_effects;
    ClipPoll m_playtime;
    std::array<bool, 3> m_timerOn{};
    ExerciseRun *m_current = nullptr;
    std::array<ExerciseRun *, 2> m_advance{}; // by Lxtime, Txtime
    QStringList m_list1;
    QList<int> m_orderlist;
    int m_itemtotal = 0;
    int m_curno = 0;
    QString m_curidd;
    bool m_byRowId = false; // list1 and curidd hold row ids
    QHash<QString, bool> m_verdicts; // this run's answers, by record key: right
    int m_rightcount = 0;
    int m_wrongcount = 0;
    RunOrder m_order;
    double m_clipstart = 0;
    double m_clipend = 0;
};

// Runs the exercise timers on three QTimers with their periods, switched as the shared run state
// asks; their ticks go to ExerciseShared::tick().
class ExerciseTimers : public QObject
{
    Q_OBJECT
public:
    // A child of `shared`.
    explicit ExerciseTimers(ExerciseShared &shared);

    QTimer *timer(ExerciseTimer which) const { return m_timers[int(which)]; }

private:
    std::array<QTimer *, 3> m_timers{};
};

} // namespace wf
