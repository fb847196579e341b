/*
 * Keeps the state that exercises share: which record each question asks, the verdicts by record
 * key, the clip marks and the on/off flags of three timers. Loading fills the key list in query
 * order and draws a shuffle; selectQuestion() then turns a question number into a record position,
 * that into a key, and the key into a cursor position. Answers are counted and stored by that key.
 * Timer switches leave as signals, and ExerciseTimers brings the ticks back through tick().
 */
#include "core/exercise/exerciseshared.h"

#include "core/exercise/exerciserun.h"
#include "core/media/clip.h"
#include "core/media/effects.h"
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/media/player.h"

#include <QTimer>

#include <cmath>
#include <random>

namespace wf {
namespace {

// The one random generator of the trainer. Its seed is fixed, so every start draws the same sequence.
std::mt19937 &generator()
{
    static std::mt19937 gen; // default seed
    return gen;
}

double nextUniform() // [0, 1)
{
    // The engine yields 32-bit values, so dividing by 4294967296 (2^32) keeps the result below 1.
    return double(generator()()) / 4294967296.0;
}

} // namespace

QList<int> drawOrder(int itemtotal)
{
    QList<int> order;
    order.reserve(qMax(itemtotal, 0));
    for (int i = 1; i <= itemtotal; ++i)
        order << i;
    for (int i = 1; i <= itemtotal; ++i) {
        // Since the draw is below 1, j stays within 1 to itemtotal: with 4 records, a draw of 0.6
        // gives floor(2.4) + 1 = 3.
        const int j = int(std::floor(nextUniform() * itemtotal)) + 1;
        std::swap(order[i - 1], order[j - 1]);
    }
    return order;
}

int timerPeriodMs(ExerciseTimer timer)
{
    switch (timer) {
    case ExerciseTimer::Lxtime: return 500;
    case ExerciseTimer::Txtime: return 1000;
    case ExerciseTimer::Playtime: return 20;
    }
    return 0;
}

// `player` must not be null, as it is dereferenced for the clip poll; `effects` may be, since
// effect() checks it.
ExerciseShared::ExerciseShared(DataTree tree, Player *player, Effects *effects, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
    , m_player(player)
    , m_effects(effects)
    , m_playtime(*player)
{
}

bool ExerciseShared::loadSet(LessonDb &db, const QString &table, const QString &setId, QString *error)
{
    // Has to be set before load(), where recordKey() chooses the kind of key by it.
    m_byRowId = false;
    return load(db, db.setQuery(table, setId, error));
}

bool ExerciseShared::loadRows(LessonDb &db, const QString &table, const std::vector<qint64> &rowIds, QString *error)
{
    m_byRowId = true;
    return load(db, db.rowsQuery(table, rowIds, error));
}

QString ExerciseShared::recordKey(const LessonDb &db) const
{
    return m_byRowId ? QString::number(db.rowIdAt(db.position())) : db.field(lessoncolumn::Number);
}

bool ExerciseShared::find(LessonDb &db, const QString &key) const
{
    return m_byRowId ? db.rowIdFind(key.toLongLong()) : db.iddFind(key);
}

bool ExerciseShared::load(LessonDb &db, bool ok)
{
    if (ok)
        db.moveLast();
    m_itemtotal = ok ? db.rowCount() : 0;
    m_order.begin(m_itemtotal);
    // Draws from m_itemtotal, so it must follow the count. fillList() then runs the cursor to the
    // end, hence the moveFirst() below.
    luanxun();
    fillList(db);
    m_curidd.clear();
    db.moveFirst();
    return ok;
}

void ExerciseShared::fillList(LessonDb &db)
{
    m_list1.clear();
    for (db.moveFirst(); !db.atEnd(); db.moveNext())
        m_list1 << recordKey(db);
    m_curno = 1;
}

bool ExerciseShared::selectQuestion(LessonDb &db, int k, bool shuffle)
{
    // A 1-based record position, not an index: position 3 reads m_list1[2]. The range check also
    // catches an empty list.
    const int p = m_order.record(k, m_orderlist, shuffle);
    if (p < 1 || p > m_list1.size()) {
        reportProblem(QStringLiteral("第 %1 题不在题目列表中。").arg(k));
        return false;
    }
    m_curidd = m_list1[p - 1];
    if (!find(db, m_curidd)) {
        reportProblem(QStringLiteral("找不到编号为“%1”的题目记录。").arg(m_curidd));
        return false;
    }
    return true;
}

void ExerciseShared::countAnswer(bool right)
{
    const auto earlier = m_verdicts.constFind(m_curidd);
    // Replaces an earlier verdict instead of adding one: wrong then right on the same record takes
    // wrongcount from 1 to 0 and rightcount from 0 to 1.
    if (earlier != m_verdicts.constEnd())
        --(*earlier ? m_rightcount : m_wrongcount);
    m_verdicts.insert(m_curidd, right);
    ++(right ? m_rightcount : m_wrongcount);
}

void ExerciseShared::resetCounts()
{
    m_verdicts.clear();
    m_rightcount = m_wrongcount = 0;
}

void ExerciseShared::beginRun()
{
    resetCounts();
    m_order.begin(m_itemtotal);
    m_curno = 1;
}

ExerciseShared::Progress ExerciseShared::progress() const
{
    return {m_curno, m_curidd, m_verdicts, m_rightcount, m_wrongcount, m_order};
}

void ExerciseShared::restore(const Progress &progress)
{
    m_curno = progress.curno;
    m_curidd = progress.curidd;
    m_verdicts = progress.verdicts;
    m_rightcount = progress.rightcount;
    m_wrongcount = progress.wrongcount;
    m_order = progress.order;
}

bool ExerciseShared::locateCurrent(LessonDb &db)
{
    if (!db.atEnd() && recordKey(db) == m_curidd)
        return true;
    if (find(db, m_curidd))
        return true;
    reportProblem(QStringLiteral("找不到编号为“%1”的题目记录，这次作答没有记录。").arg(m_curidd));
    return false;
}

bool ExerciseShared::storeAnswer(LessonDb &db, const QString &nin, const QString &shuru)
{
    if (!locateCurrent(db))
        return false;
    QString error;
    if (db.store({{lessoncolumn::Nin, nin}, {lessoncolumn::Shuru, shuru}}, &error))
        return true;
    reportProblem(error);
    return false;
}

void ExerciseShared::playClip(const QString &sound, const QString &start, const QString &end)
{
    m_clipstart = markSeconds(start);
    m_clipend = markSeconds(end);
    wf::playClip(*m_player, m_tree, sound, m_clipstart, m_clipend, false);
    // The poll must have its end mark before its timer starts ticking.
    m_playtime.start(m_clipend);
    setTimer(ExerciseTimer::Playtime, true);
}

void ExerciseShared::tickPlaytime()
{
    m_playtime.tick();
    // Once the poll reports itself off, its timer is switched off too, which ends the 20 ms ticks.
    if (!m_playtime.isOn())
        setTimer(ExerciseTimer::Playtime, false);
}

void ExerciseShared::tick(ExerciseTimer timer)
{
    // Playtime must be handled first: m_advance has slots only for Lxtime and Txtime, and either
    // may be null.
    if (timer == ExerciseTimer::Playtime)
        tickPlaytime();
    else if (ExerciseRun *run = m_advance[int(timer)])
        run->advanceTick();
}

int ExerciseShared::lianxikind() const
{
    return m_current ? lianxikindOf(m_current->kind()) : 0;
}

void ExerciseShared::detach(ExerciseRun *run)
{
    // lianxikind() and tick() call through these pointers, which would dangle once the run is
    // destroyed.
    if (m_current == run)
        m_current = nullptr;
    for (ExerciseRun *&attached : m_advance)
        if (attached == run)
            attached = nullptr;
}

void ExerciseShared::effect(Effect effect)
{
    if (m_effects)
        m_effects->play(effect);
}

void ExerciseShared::setTimer(ExerciseTimer timer, bool on)
{
    m_timerOn[int(timer)] = on;
    if (timer == ExerciseTimer::Playtime && !on)
        m_playtime.stop();
    // Emitted even if the state is unchanged, which makes a running timer start its period afresh.
    emit timerSwitched(timer, on);
}

void ExerciseShared::stopTimers()
{
    for (ExerciseTimer t : {ExerciseTimer::Lxtime, ExerciseTimer::Txtime, ExerciseTimer::Playtime})
        if (timerOn(t))
            setTimer(t, false);
}

ExerciseTimers::ExerciseTimers(ExerciseShared &shared)
    : QObject(&shared)
{
    for (ExerciseTimer which : {ExerciseTimer::Lxtime, ExerciseTimer::Txtime, ExerciseTimer::Playtime}) {
        auto *timer = new QTimer(this);
        timer->setInterval(timerPeriodMs(which));
        // `which` is captured by value, as the loop variable ends with each pass.
        connect(timer, &QTimer::timeout, &shared, [&shared, which] { shared.tick(which); });
        m_timers[int(which)] = timer;
    }
    connect(&shared, &ExerciseShared::timerSwitched, this, [this](ExerciseTimer which, bool on) {
        on ? timer(which)->start() : timer(which)->stop();
    });
}

} // namespace wf
