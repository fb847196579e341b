/*
 * Runs a dictation over the words of one course: a clip plays, the typed word is compared with the
 * stored one, and the next word follows. load() reads the set, start() opens the run, confirm()
 * marks an answer, and luanxuan2() moves on, called by the timer or by next(). The position and
 * the score live in m_shared, what the screen shows in m_view; changed() announces a new view.
 */
#include "core/dictation.h"

#include "core/lessondb.h"
#include "core/questionengine.h"

namespace wf {

Dictation::Dictation(ExerciseShared &shared, LessonDb *words, std::function<QString()> courseKey, QObject *parent)
    : QObject(parent)
    , m_shared(shared)
    , m_db(words)
    , m_courseKey(std::move(courseKey))
{
    // The next button and the automatic advance exclude each other; setAutoNext() keeps it so.
    m_view.nextEnabled = !m_autonext2;
}

void Dictation::load()
{
    m_shared.lianxikind = 2;
    m_view.submitEnabled = false;
    m_view.inputEnabled = false;
    m_view.markVisible = false;
    m_view.answerVisible = false;
    m_tingxieid = (m_courseKey ? m_courseKey() : QString()) + QStringLiteral("单词");
    QString why;
    const bool ok = m_shared.loadSet(*m_db, QStringLiteral("study"), m_tingxieid, &why);
    m_view.count = m_shared.itemtotal;
    m_view.listNo = m_shared.curno;
    if (!ok)
        m_view.note = QStringLiteral("无法读取单词：%1").arg(why);
    else if (m_shared.itemtotal == 0)
        m_view.note = QStringLiteral("本课没有可听写的单词（%1）。").arg(m_tingxieid);
    else
        m_view.note.clear();
    // The note doubles as the gate: a failed read or an empty set leaves a text in it, and start()
    // then refuses.
    m_view.startEnabled = m_view.note.isEmpty();
    emit changed();
}

void Dictation::start()
{
    if (!m_view.startEnabled || m_shared.itemtotal <= 0)
        return;
    m_shared.rightcount = 0;
    m_shared.wrongcount = 0;
    m_view.startEnabled = false;
    m_view.submitEnabled = true;
    m_view.shuffleBoxVisible = false;
    // Nothing of the last run may stay on screen: not its text, its mark or the expected word.
    m_view.markVisible = false;
    m_view.answerVisible = false;
    emit clearInput();
    m_shared.curno = 1;
    // The question is selected before langdu(), which plays the clip named by the record m_db
    // stands on.
    m_shared.selectQuestion(*m_db, 1, m_luanflag2);
    m_view.listNo = m_shared.curno;
    langdu();
    m_view.inputEnabled = true;
    emit changed();
    emit focusInput();
}

void Dictation::textChanged()
{
    m_shared.effect(Effect::WordRight);
}

void Dictation::confirm(const QString &typed)
{
    // Input is open only between start() and the end of the run or submit(), so a confirmation
    // outside a run counts for nothing.
    if (!m_view.inputEnabled || !m_shared.locateCurrent(*m_db))
        return;
    const bool right = m_db->field(QStringLiteral("daan")) == typed; // exact, nothing trimmed
    m_view.markRight = right;
    m_view.markVisible = true;
    if (right) {
        m_shared.rightcount++;
        m_shared.effect(Effect::Click);
    } else {
        m_shared.wrongcount++;
        m_shared.effect(Effect::Wrong);
        // The expected word appears only after a wrong answer, and only if the option is ticked.
        m_view.answerVisible = m_showanswer2;
    }
    m_txtick = 0; // the advance always comes on the second tick after this answer
    // With the automatic advance off this stops the timer, and the run waits for next().
    m_shared.setTimer(ExerciseTimer::Txtime, m_autonext2);
    m_shared.storeAnswer(*m_db, typed + QLatin1Char('.'), right ? QStringLiteral("正确") : QStringLiteral("错误"));
    emit changed();
}

void Dictation::tickTxtime()
{
    if (!m_shared.timerOn(ExerciseTimer::Txtime))
        return;
    // The first tick after an answer raises the counter from 0 to 1 and returns; the second finds
    // 1 and advances.
    if (m_txtick != 1) {
        m_txtick++;
        return;
    }
    m_txtick = 0;
    luanxuan2();
    emit focusInput();
}

void Dictation::luanxuan2()
{
    m_view.answerVisible = false;
    m_shared.curno++;
    m_shared.setTimer(ExerciseTimer::Txtime, false);
    // After the last word curno is one past the count, 11 of 10, which next() reads as the end.
    // listNo keeps the last number, and the last mark stays visible.
    if (m_shared.curno <= m_view.count) {
        m_shared.selectQuestion(*m_db, m_shared.curno, m_luanflag2);
        m_view.listNo = m_shared.curno;
        langdu();
        emit clearInput();
        m_view.markVisible = false;
    } else {
        m_view.inputEnabled = false;
    }
    emit changed();
}

void Dictation::next()
{
    if (!m_view.nextEnabled)
        return;
    m_shared.effect(Effect::Clique);
    luanxuan2();
    if (m_shared.curno <= m_view.count) {
        emit focusInput();
    } else {
        m_view.nextEnabled = false;
        emit changed();
    }
}

void Dictation::submit()
{
    if (!m_view.submitEnabled)
        return;
    m_shared.setTimer(ExerciseTimer::Txtime, false); // a pending advance must not play the next word
    m_view.startEnabled = true;
    m_view.submitEnabled = false;
    m_view.shuffleBoxVisible = true;
    m_view.inputEnabled = false;
    // The view is announced first, so whoever handles submitted() finds the run already closed.
    emit changed();
    emit submitted();
}

void Dictation::langdu()
{
    if (!m_db || m_db->atEnd())
        return;
    m_shared.playClip(m_db->field(QStringLiteral("sound")), m_db->field(QStringLiteral("start")),
                      m_db->field(QStringLiteral("end")));
}

void Dictation::setShowAnswer(bool ticked)
{
    // No changed() here: the view stays as it is until the next wrong answer.
    m_showanswer2 = ticked;
}

void Dictation::setAutoNext(bool ticked)
{
    // A timer already started is left running; the new choice is next read in confirm().
    m_view.nextEnabled = !ticked;
    m_autonext2 = ticked;
    emit changed();
}

void Dictation::setShuffle(bool ticked)
{
    // Read each time a question is selected, so a change takes effect from the next selection.
    m_luanflag2 = ticked;
}

void Dictation::setPlayButton(bool ticked)
{
    m_view.soundEnabled = ticked;
    emit changed();
}

void Dictation::setMeaningShown(bool ticked)
{
    m_view.meaningVisible = ticked;
    emit changed();
}

void Dictation::setReadingShown(bool ticked)
{
    m_view.readingVisible = ticked;
    emit changed();
}

void Dictation::resultsClosed()
{
    // Brings curno back from past the end of the set to the first question.
    m_shared.curno = 1;
    m_view.listNo = 1;
    emit changed();
}

} // namespace wf
