/*
 * Drives one exercise run on top of the shared run state. Loading makes this run the current one,
 * beginRun() selects question 1, recordAnswer() marks and stores an answer, and stepQuestion()
 * moves on. An answer pushes a snapshot of what it is about to change, and takeBack() pops these
 * latest first. The subclass supplies the view, the current word and the scored set through
 * virtual methods.
 */
#include "core/exercise/exerciserun.h"

#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"

namespace wf {

ExerciseRun::ExerciseRun(ExerciseShared &shared, LessonDb *db, ExerciseTimer advanceTimer,
                         std::function<QString()> courseKey, QObject *parent)
    : QObject(parent)
    , m_shared(shared)
    , m_db(db)
    , m_courseKey(std::move(courseKey))
    , m_advanceTimer(advanceTimer)
{
    // Registers for the ticks of this timer, which has to be Lxtime or Txtime because the shared
    // state keeps only two advance slots.
    m_shared.attach(advanceTimer, this);
}

ExerciseRun::~ExerciseRun()
{
    // Clears the pointers the shared state holds to this run, so `shared` must outlive it.
    m_shared.detach(this);
}

bool ExerciseRun::loadSet(const QString &table, const QString &setId, QString *error)
{
    m_shared.setCurrent(this);
    m_takeBacks.clear();
    m_rows.reset();
    return m_shared.loadSet(*m_db, table, setId, error);
}

bool ExerciseRun::loadRows(const QString &table, const RunRows &rows, QString *error)
{
    m_shared.setCurrent(this);
    m_takeBacks.clear();
    m_rows = rows;
    return m_shared.loadRows(*m_db, table, rows.rowIds, error);
}

QString ExerciseRun::currentCourse() const
{
    if (!m_rows)
        return courseKey();
    // In a review the row under the cursor decides; a row id missing from the map gives an empty
    // string.
    return m_db->atEnd() ? QString() : m_rows->courses.value(m_db->rowIdAt(m_db->position()));
}

void ExerciseRun::beginRun()
{
    // Question numbers start at 1, so 0 makes the first answer clear the earlier-answer flags.
    m_answeredNo = 0;
    m_takeBacks.clear();
    m_shared.beginRun();
    mutableRunView().count = m_shared.itemtotal();
    m_shared.selectQuestion(*m_db, 1, m_shuffle);
}

bool ExerciseRun::stepQuestion(int count)
{
    // The number moves even past the end: with `count` 10, the call on question 10 leaves curno at
    // 11 and returns false.
    m_shared.setCurno(m_shared.curno() + 1);
    if (m_shared.curno() > count)
        return false;
    m_shared.selectQuestion(*m_db, m_shared.curno(), m_shuffle);
    return true;
}

namespace {
qint64 nextSerial()
{
    static qint64 serial = 0;
    return ++serial;
}
} // namespace

void ExerciseRun::recordAnswer(bool right, const QString &nin, const QString &typed)
{
    // The snapshot has to be taken before countAnswer() and storeAnswer(), which change the counts
    // and the record's two fields.
    TakeBack back;
    back.serial = nextSerial();
    back.before = m_shared.progress();
    back.nin = m_db->field(lessoncolumn::Nin);
    back.shuru = m_db->field(lessoncolumn::Shuru);
    back.answeredNo = m_answeredNo;
    back.earlierWrong = m_earlierWrong;
    back.earlierRight = m_earlierRight;
    back.typed = typed;

    m_shared.countAnswer(right);
    const bool stored = m_shared.storeAnswer(*m_db, nin, right ? verdictRight() : verdictWrong());
    back.stored = stored;
    if (m_rows) {
        // A word of a review answered wrong comes back a few questions later, until answered right.
        if (right)
            m_shared.order().dropAgain(m_shared.curno());
        else
            m_shared.order().askAgain(m_shared.curno());
        mutableRunView().count = m_shared.order().length();
    }
    m_tick = 0; // the advance always comes on the second tick after this answer
    // Switching the timer on restarts its period, so with m_tick at 0 two full periods pass, 2000
    // ms on Txtime.
    m_shared.setTimer(m_advanceTimer, advancesAutomatically());

    // The first answer to a question resets both flags. They are set only after being copied to
    // `given`, so wrong then right reports earlierWrong false, then true.
    if (m_answeredNo != m_shared.curno()) {
        m_answeredNo = m_shared.curno();
        m_earlierWrong = m_earlierRight = false;
    }
    GivenAnswer given;
    given.kind = kind();
    given.direction = scoredSet().direction;
    given.course = currentCourse();
    given.word = currentWord();
    given.sound = m_db->field(columnName(StudyColumn::Sound));
    given.start = m_db->field(columnName(StudyColumn::Start));
    given.end = m_db->field(columnName(StudyColumn::End));
    given.right = right;
    given.stored = stored;
    given.earlierWrong = m_earlierWrong;
    given.earlierRight = m_earlierRight;
    (right ? m_earlierRight : m_earlierWrong) = true;
    given.serial = back.serial;
    m_takeBacks.push_back(std::move(back));
    emit answered(given);
}

bool ExerciseRun::takeBack()
{
    if (!canTakeBack())
        return false;
    const TakeBack back = std::move(m_takeBacks.back());
    m_takeBacks.pop_back();
    stopAdvance();
    m_tick = 0;
    // Brings back curno and curidd, which the steps below need to find the question and its
    // record.
    m_shared.restore(back.before);
    m_shared.order().back(m_shared.curno());
    RunView &view = mutableRunView();
    view.count = m_shared.order().length();
    view.listNo = m_shared.curno();
    view.markVisible = false;
    view.answerVisible = false;
    // locateCurrent() stands first so that the cursor returns to the record even when the answer
    // was never stored and nothing is written back.
    if (m_shared.locateCurrent(*m_db) && back.stored)
        m_shared.storeAnswer(*m_db, back.nin, back.shuru);
    m_answeredNo = back.answeredNo;
    m_earlierWrong = back.earlierWrong;
    m_earlierRight = back.earlierRight;
    reopen(back.typed);
    emit takenBack(back.serial);
    emit changed();
    return true;
}

bool ExerciseRun::advanceDue()
{
    if (!m_shared.timerOn(m_advanceTimer))
        return false;
    // m_tick goes from 0 to 1 on the first tick, which returns false; the second finds 1, resets
    // it and returns true.
    if (m_tick != 1) {
        m_tick++;
        return false;
    }
    m_tick = 0;
    return true;
}

void ExerciseRun::playCurrent()
{
    if (!m_db || m_db->atEnd())
        return;
    m_shared.playClip(m_db->field(columnName(StudyColumn::Sound)), m_db->field(columnName(StudyColumn::Start)),
                      m_db->field(columnName(StudyColumn::End)));
}

void ExerciseRun::setShowAnswer(bool ticked)
{
    m_showanswer = ticked;
}

void ExerciseRun::setAutoNext(bool ticked)
{
    mutableRunView().nextEnabled = !ticked;
    m_autonext = ticked;
    emit changed();
}

void ExerciseRun::submit()
{
    RunView &view = mutableRunView();
    if (!view.submitEnabled)
        return;
    handIn();
    m_takeBacks.clear(); // a run handed in is scored as it is
    stopAdvance(); // a pending advance must not go on to the next question
    view.startEnabled = true;
    view.submitEnabled = false;
    view.shuffleBoxVisible = true;
    emit changed();
    emit submitted();
}

void ExerciseRun::resultsClosed()
{
    m_shared.setCurno(1);
    // The panel waits on question 1 of the set, as after loading it: nothing of the question the
    // run ended on stays under the number 1.
    if (m_shared.itemtotal() > 0)
        m_shared.selectQuestion(*m_db, 1, false);
    showListNo(1);
    emit changed();
}

} // namespace wf
