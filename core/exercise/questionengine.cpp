#include "core/exercise/questionengine.h"

#include "core/db/lessondb.h"

namespace wf {
QuestionEngine::QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                               QObject *parent)
    : ExerciseRun(shared, practice, ExerciseTimer::Lxtime, std::move(courseKey), parent)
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
    return {directionTitle(0), directionTitle(1), directionTitle(2)};
}

void QuestionEngine::setDirection(int direction)
{
    m_direction = (direction >= 0 && direction <= 2) ? direction : 0;
}

void QuestionEngine::xuanze()
{
    m_lianxiid = courseKey() + directionWord(m_direction) + QStringLiteral("单词");
    m_view.optionsEnabled = false;
    m_view.submitEnabled = false;
    m_view.markVisible = false;
    m_view.answerVisible = false;
    m_view.note.clear();

    QString why;
    const bool ok = loadSet(1, QStringLiteral("lianxi"), m_lianxiid, &why);
    const int total = m_shared.itemtotal();
    m_view.count = total;
    m_view.listNo = m_view.gameListNo = m_shared.curno();

    if (!ok)
        m_view.note = QStringLiteral("无法读取练习题：%1").arg(why);
    else if (total == 0)
        m_view.note = QStringLiteral("本课没有“%1”的练习题（%2）。").arg(directionTitle(m_direction), m_lianxiid);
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
    if (!m_view.startEnabled || m_shared.itemtotal() <= 0)
        return;
    m_shared.effect(Effect::Clique);
    m_view.optionsEnabled = true;
    m_view.startEnabled = false;
    m_view.submitEnabled = true;
    m_view.markVisible = false;
    m_view.answerVisible = false; // the right answer of the last run must not show on question 1
    m_view.shuffleBoxVisible = false;
    m_view.targetsVisible = true; // a shot of an earlier run must not leave the range empty
    m_view.overlayVisible = {};
    beginRun();
    m_view.listNo = m_view.gameListNo = m_shared.curno();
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
    if (!m_view.optionsEnabled || i < 0 || i > 3 || !m_shared.locateCurrent(*m_db))
        return;
    const QString letter = optionField(i);
    const QString right = m_db->field(QStringLiteral("xuanxiang"));
    const QString chosen = m_db->field(letter);
    const bool isRight = right == letter; // exact: "A" is not "a"
    m_view.markRight = isRight;
    if (isRight) {
        m_shared.effect(game ? Effect::Hit : Effect::Click);
    } else {
        m_shared.effect(game ? Effect::Miss : Effect::Wrong);
        m_view.answerVisible = m_showanswer;
        if (game) {
            const int r = right.size() == 1 ? QStringLiteral("abcd").indexOf(right) : -1;
            if (r >= 0) {
                m_view.overlayVisible[r] = true;
                m_view.overlayText[r] = m_db->field(optionField(r));
            }
        }
    }
    m_view.markVisible = true;
    m_view.optionsEnabled = false;
    if (game)
        m_view.targetsVisible = false;
    recordAnswer(isRight, chosen);
    emit changed();
}

void QuestionEngine::tickLxtime()
{
    if (!advanceDue())
        return;
    luanxuan();
    if (m_direction == 2)
        tingdu();
    m_view.targetsVisible = true;
    m_view.overlayVisible = {};
    stopAdvance();
    emit changed();
}

void QuestionEngine::luanxuan()
{
    m_view.answerVisible = false;
    if (stepQuestion(m_view.count)) {
        m_view.optionsEnabled = true;
        m_view.listNo = m_view.gameListNo = m_shared.curno();
        m_view.markVisible = false;
    }
    stopAdvance();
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
    stopAdvance(); // a pending advance must not reopen the options
    m_view.optionsEnabled = false;
    m_view.startEnabled = true;
    m_view.submitEnabled = false;
    m_view.markVisible = false;
    m_view.shuffleBoxVisible = true;
    emit changed();
    emit submitted();
}

void QuestionEngine::tingdu()
{
    playCurrent();
}

void QuestionEngine::setShowAnswer(bool ticked)
{
    m_shared.effect(Effect::Clique);
    m_showanswer = ticked;
}

void QuestionEngine::setAutoNext(bool ticked)
{
    m_view.nextEnabled = !ticked;
    m_autonext = ticked;
    emit changed();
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

} // namespace wf
