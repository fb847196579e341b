/*
 * Runs multiple-choice exercise sets: loads a set, draws its order, marks answers into the records
 * and moves on by timer or button. ExerciseShared holds the question list, order, counters,
 * current key and timer flags, and QuestionEngine works on that state by reference while keeping
 * what the panels show in m_view, announced by changed(). A run goes from setDirection() and
 * xuanze() to start(), then from answer() or shoot() through mark() to luanxuan(), until submit().
 * No timer runs here: setTimer() keeps a flag and emits timerSwitched(), and the tick functions
 * have to be called from outside.
 */
#include "core/questionengine.h"

#include "core/clip.h"
#include "core/effects.h"
#include "core/lessondb.h"
#include "core/player.h"

#include <cmath>
#include <random>

namespace wf {
namespace {

// The one random generator of the trainer. Its seed is fixed, so every start draws the same sequence.
std::mt19937 &generator()
{
    // The state lives as long as the process, and an order of n questions uses up n draws, so a
    // later order depends on which sets were loaded before it.
    static std::mt19937 gen; // default seed
    return gen;
}

double nextUniform() // [0, 1)
{
    // The generator yields 0 to 2^32 - 1, so dividing by 2^32 can never give 1; drawOrder() needs
    // that to keep j within itemtotal.
    return double(generator()()) / 4294967296.0;
}

const QString kRight = QStringLiteral("正确");
const QString kWrong = QStringLiteral("错误");

} // namespace

QList<int> drawOrder(int itemtotal)
{
    QList<int> order;
    // A total of zero or less gives an empty order; only the reserve needs the guard, as both
    // loops then do nothing.
    order.reserve(qMax(itemtotal, 0));
    for (int i = 1; i <= itemtotal; ++i)
        order << i;
    for (int i = 1; i <= itemtotal; ++i) {
        // With 4 questions a draw of 0.6 gives floor(2.4) + 1 = 3. Swaps alone change the list, so
        // each number stays in it exactly once.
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

// ---------------------------------------------------------------------------------------------

ExerciseShared::ExerciseShared(DataTree tree, Player *player, Effects *effects, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
    , m_player(player)
    , m_effects(effects)
    , m_playtime(*player)
{
}

bool ExerciseShared::loadSet(LessonDb &db, const QString &table, const QString &setId, QString *why)
{
    const bool ok = db.setQuery(table, setId);
    if (ok)
        db.moveLast();
    // Has to be set before luanxun(), which draws an order of this length; a failed query leaves 0
    // and so an empty order.
    itemtotal = ok ? db.rowCount() : 0;
    luanxun();
    fillList(db);
    curidd.clear();
    // fillList() leaves the cursor past the last record, so it is put back on the first. No
    // question is current yet: curidd stays empty until selectQuestion().
    db.moveFirst();
    if (!ok && why)
        *why = db.lastError();
    return ok;
}

void ExerciseShared::fillList(LessonDb &db)
{
    list1.clear();
    for (db.moveFirst(); !db.atEnd(); db.moveNext())
        list1 << db.field(QStringLiteral("idd"));
    curno = 1;
}

bool ExerciseShared::selectQuestion(LessonDb &db, int k, bool shuffle)
{
    int p = k;
    // With the order 3, 1, 2, question 2 is record 1. A k outside the order is passed on unchanged
    // for the range check below to refuse.
    if (shuffle && k >= 1 && k <= orderlist.size())
        p = orderlist[k - 1];
    if (p < 1 || p > list1.size()) {
        problem(QStringLiteral("第 %1 题不在题目列表中。").arg(k));
        return false;
    }
    // Set before the search, so after a failed search curidd already names the new question, while
    // a refused number leaves the old key in place.
    curidd = list1[p - 1];
    if (!db.iddFind(curidd)) {
        problem(QStringLiteral("找不到编号为“%1”的题目记录。").arg(curidd));
        return false;
    }
    return true;
}

bool ExerciseShared::locateCurrent(LessonDb &db)
{
    // Searches only when the cursor has left the record of curidd, for the same data source can be
    // moved between choosing a question and answering it.
    if (!db.atEnd() && db.field(QStringLiteral("idd")) == curidd)
        return true;
    if (db.iddFind(curidd))
        return true;
    problem(QStringLiteral("找不到编号为“%1”的题目记录，这次作答没有记录。").arg(curidd));
    return false;
}

bool ExerciseShared::storeAnswer(LessonDb &db, const QString &nin, const QString &shuru)
{
    // The update goes to the record under the cursor, so without this step an answer could land in
    // another question's record.
    if (!locateCurrent(db))
        return false;
    if (db.store({{QStringLiteral("nin"), nin}, {QStringLiteral("shuru"), shuru}}))
        return true;
    problem(db.lastError());
    return false;
}

void ExerciseShared::playClip(const QString &sound, const QString &start, const QString &end)
{
    clipstart = wholeSeconds(start);
    clipend = wholeSeconds(end);
    // The wf:: is needed because the member of the same name hides the free function.
    wf::playClip(*m_player, m_tree, sound, clipstart, clipend, false);
    m_playtime.start(clipend);
    setTimer(ExerciseTimer::Playtime, true);
}

void ExerciseShared::tickPlaytime()
{
    m_playtime.tick();
    // The poll turns itself off when the clip is done; the flag and the outside timer follow here.
    if (!m_playtime.isOn())
        setTimer(ExerciseTimer::Playtime, false);
}

void ExerciseShared::effect(Effect effect)
{
    if (m_effects)
        m_effects->play(effect);
}

void ExerciseShared::setTimer(ExerciseTimer timer, bool on)
{
    m_timerOn[int(timer)] = on;
    // Switching the timer off from anywhere, stopTimers() included, also ends the poll, so the two
    // cannot disagree.
    if (timer == ExerciseTimer::Playtime && !on)
        m_playtime.stop();
    emit timerSwitched(timer, on);
}

void ExerciseShared::stopTimers()
{
    for (ExerciseTimer t : {ExerciseTimer::Lxtime, ExerciseTimer::Txtime, ExerciseTimer::Playtime})
        if (timerOn(t))
            setTimer(t, false);
}

// ---------------------------------------------------------------------------------------------

QuestionEngine::QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                               QObject *parent)
    : QObject(parent)
    , m_shared(shared)
    , m_db(practice)
    , m_courseKey(std::move(courseKey))
{
    m_view.nextEnabled = !m_autonext;
}

QString QuestionEngine::directionWord(int direction)
{
    switch (direction) {
    case 0: return QStringLiteral("中选日");
    case 1: return QStringLiteral("日选中");
    case 2: return QStringLiteral("音选中");
    }
    return {};
}

QString QuestionEngine::directionTitle(int direction)
{
    switch (direction) {
    case 0: return QStringLiteral("看词义选单词");
    case 1: return QStringLiteral("看单词选词义");
    case 2: return QStringLiteral("听读音选单词");
    }
    return {};
}

QStringList QuestionEngine::gameTypes()
{
    // The position in this list is the direction number, which chooseGameType() relies on.
    return {directionTitle(0), directionTitle(1), directionTitle(2)};
}

void QuestionEngine::setDirection(int direction)
{
    m_direction = (direction >= 0 && direction <= 2) ? direction : 0;
}

void QuestionEngine::xuanze()
{
    m_shared.lianxikind = 1;
    // The key of the set is the course key, the direction word and a fixed ending: direction 1
    // gives the course key followed by "日选中单词". The course key is asked for at each load, so a
    // change of course counts from the next call.
    m_lianxiid = (m_courseKey ? m_courseKey() : QString()) + directionWord(m_direction) + QStringLiteral("单词");
    m_view.optionsEnabled = false;
    m_view.submitEnabled = false;
    m_view.markVisible = false;
    m_view.answerVisible = false;
    m_view.note.clear();

    QString why;
    const bool ok = m_shared.loadSet(*m_db, QStringLiteral("lianxi"), m_lianxiid, &why);
    const int total = m_shared.itemtotal;
    m_view.count = total;
    m_view.listNo = m_view.gameListNo = m_shared.curno;

    if (!ok)
        m_view.note = QStringLiteral("无法读取练习题：%1").arg(why);
    else if (total == 0)
        m_view.note = QStringLiteral("本课没有“%1”的练习题（%2）。").arg(directionTitle(m_direction), m_lianxiid);
    // The note doubles as the condition: an unreadable set and an empty one each leave a text
    // there, and either blocks the start.
    m_view.startEnabled = m_view.note.isEmpty();
    if (ok)
        sayUnanswerableQuestions();
    emit changed();
}

void QuestionEngine::sayUnanswerableQuestions()
{
    // A right letter other than a to d matches no option: such a question is always marked wrong.
    QStringList idds;
    for (int row = 0; row < m_db->rowCount(); ++row) {
        const QString right = m_db->fieldAt(row, QStringLiteral("xuanxiang"));
        // The length test is needed because contains() looks for a substring: "bc" and an empty
        // text would both pass it.
        if (right.size() != 1 || !QStringLiteral("abcd").contains(right))
            idds << m_db->fieldAt(row, QStringLiteral("idd"));
    }
    if (!idds.isEmpty())
        m_shared.problem(QStringLiteral("练习题 %1 中有 %2 道题的正确答案不是 a、b、c、d 之一（题号 %3），这些题无法答对。")
                             .arg(m_lianxiid)
                             .arg(idds.size())
                             .arg(idds.mid(0, 5).join(QStringLiteral("、")) + (idds.size() > 5 ? QStringLiteral("…") : QString())));
}

void QuestionEngine::start()
{
    // startEnabled is cleared below, so a second press during a run does not reset the counters.
    if (!m_view.startEnabled || m_shared.itemtotal <= 0)
        return;
    m_shared.effect(Effect::Clique);
    m_shared.rightcount = 0;
    m_shared.wrongcount = 0;
    m_view.optionsEnabled = true;
    m_view.startEnabled = false;
    m_view.submitEnabled = true;
    m_view.markVisible = false;
    m_view.answerVisible = false; // the right answer of the last run must not show on question 1
    m_view.shuffleBoxVisible = false;
    m_view.targetsVisible = true; // a shot of an earlier run must not leave the range empty
    m_view.overlayVisible = {};
    m_shared.curno = 1;
    // The order drawn by xuanze() is used as it is, so starting again after submit() without a new
    // load asks the same sequence.
    m_shared.selectQuestion(*m_db, 1, m_luanflag);
    m_view.listNo = m_view.gameListNo = m_shared.curno;
    emit changed();
    if (m_direction == 2)
        tingdu();
}

void QuestionEngine::answer(int i)
{
    mark(i, false);
}

void QuestionEngine::shoot(int i)
{
    mark(i, true);
}

void QuestionEngine::mark(int i, bool game)
{
    // optionsEnabled is the lock against a second answer: it is cleared below and set again by
    // luanxuan() or start(). locateCurrent() makes sure that the fields read next belong to the
    // current question.
    if (!m_view.optionsEnabled || i < 0 || i > 3 || !m_shared.locateCurrent(*m_db))
        return;
    const QString letter = optionField(i);
    const QString right = m_db->field(QStringLiteral("xuanxiang"));
    // What is stored is the text of the chosen option, not its letter.
    const QString chosen = m_db->field(letter);
    const bool isRight = right == letter; // exact: "A" is not "a"
    m_view.markRight = isRight;
    if (isRight) {
        m_shared.effect(game ? Effect::Hit : Effect::Click);
        m_shared.rightcount++;
    } else {
        m_shared.wrongcount++;
        m_shared.effect(game ? Effect::Miss : Effect::Wrong);
        m_view.answerVisible = m_showanswer;
        if (game) {
            // A right answer of "c" gives 2, so the third target shows the text of field c; a
            // value that is no single letter a to d gives -1 and no overlay.
            const int r = right.size() == 1 ? QStringLiteral("abcd").indexOf(right) : -1;
            if (r >= 0) {
                m_view.overlayVisible[r] = true;
                m_view.overlayText[r] = m_db->field(optionField(r));
            }
        }
    }
    m_view.markVisible = true;
    m_shared.storeAnswer(*m_db, chosen, isRight ? kRight : kWrong);
    m_view.optionsEnabled = false;
    if (game)
        m_view.targetsVisible = false;
    m_lxtick = 0; // the advance always comes on the second tick after this answer
    // With automatic advance off this call switches the timer off, and the question stays until
    // next().
    m_shared.setTimer(ExerciseTimer::Lxtime, m_autonext);
    emit changed();
}

void QuestionEngine::tickLxtime()
{
    // A tick that arrives after the timer was switched off, as by submit(), must not move the run
    // on.
    if (!m_shared.timerOn(ExerciseTimer::Lxtime))
        return;
    // The first tick only counts from 0 to 1 and the second advances, so at 500 ms a tick the mark
    // stays up for about a second.
    if (m_lxtick != 1) {
        m_lxtick++;
        return;
    }
    luanxuan();
    if (m_direction == 2)
        tingdu();
    m_view.targetsVisible = true;
    m_view.overlayVisible = {};
    m_lxtick = 0;
    m_shared.setTimer(ExerciseTimer::Lxtime, false);
    emit changed();
}

void QuestionEngine::luanxuan()
{
    m_view.answerVisible = false;
    m_shared.curno++;
    // Past the last question nothing is selected: with 10 questions curno becomes 11 while the
    // list number, the mark and the options stay as they were.
    if (m_shared.curno <= m_view.count) {
        m_shared.selectQuestion(*m_db, m_shared.curno, m_luanflag);
        m_view.optionsEnabled = true;
        m_view.listNo = m_view.gameListNo = m_shared.curno;
        m_view.markVisible = false;
    }
    // If automatic advance is turned off while a countdown runs, next() can get here first;
    // stopping the timer prevents a second advance.
    m_shared.setTimer(ExerciseTimer::Lxtime, false);
    emit changed();
}

void QuestionEngine::next()
{
    if (!m_view.nextEnabled)
        return;
    m_shared.effect(Effect::Clique);
    luanxuan();
}

void QuestionEngine::submit()
{
    if (!m_view.submitEnabled)
        return;
    m_shared.effect(Effect::Clique);
    m_shared.setTimer(ExerciseTimer::Lxtime, false); // a pending advance must not reopen the options
    m_view.optionsEnabled = false;
    m_view.startEnabled = true;
    m_view.submitEnabled = false;
    m_view.markVisible = false;
    m_view.shuffleBoxVisible = true;
    // The view is announced before submitted(), so whoever shows the results finds the run already
    // closed.
    emit changed();
    emit submitted();
}

void QuestionEngine::tingdu()
{
    // Reads the record under the cursor without looking up curidd, so the question must have been
    // selected before.
    if (!m_db || m_db->atEnd())
        return;
    m_shared.playClip(m_db->field(QStringLiteral("sound")), m_db->field(QStringLiteral("start")),
                      m_db->field(QStringLiteral("end")));
}

void QuestionEngine::setShowAnswer(bool ticked)
{
    m_shared.effect(Effect::Clique);
    m_showanswer = ticked;
}

void QuestionEngine::setAutoNext(bool ticked)
{
    // A countdown that is already running is left alone; the new setting counts from the next
    // answer.
    m_view.nextEnabled = !ticked;
    m_autonext = ticked;
    emit changed();
}

void QuestionEngine::setShuffle(bool ticked)
{
    // Read at each selection, so a change in mid-run would mix two sequences: with the order 3, 1,
    // 2, unticking after question 1 asks records 3, 2, 3. start() therefore hides the box until
    // submit().
    m_luanflag = ticked;
}

void QuestionEngine::enableSoundButtons(bool sound, bool gameSound)
{
    m_view.soundEnabled = sound;
    m_view.gameSoundEnabled = gameSound;
    emit changed();
}

bool QuestionEngine::chooseGameType(const QString &text)
{
    m_view.gameSoundEnabled = false;
    const int direction = gameTypes().indexOf(text);
    // An unknown text leaves the direction and the loaded set untouched; changed() still goes out
    // because the game's sound button was just disabled.
    if (direction < 0) {
        emit changed();
        return false;
    }
    setDirection(direction);
    if (direction == 2)
        enableSoundButtons(true, true);
    xuanze();
    return true;
}

void QuestionEngine::resultsClosed()
{
    // Only the number goes back: curidd and the cursor stay where the run left them until start()
    // selects again.
    m_shared.curno = 1;
    m_view.listNo = 1;
    emit changed();
}

} // namespace wf
