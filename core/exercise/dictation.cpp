/*
 * Judges typed words leniently and runs the dictation screen on top of ExerciseRun, which keeps
 * the position, the advance and the record of answers. load() and review() fill the set by
 * different ways but share prepareLoad() and loaded(); start() begins the run, confirm() judges,
 * and nextWord() steps on, called by the timer or by next(). m_view holds what the screen shows,
 * and its flags also decide which calls are accepted.
 */
#include "core/exercise/dictation.h"

#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/db/wordset.h"

namespace wf {

QString dictationForm(const QString &text)
{
    // NFKC folds width variants, so half-width ｶﾞ becomes ガ and full-width Ａ becomes A. Upper and
    // lower case stay distinct.
    QString form = text.normalized(QString::NormalizationForm_KC).trimmed();
    for (QChar &c : form) {
        // カ (U+30AB) becomes か (U+304B). The long mark ー (U+30FC) lies outside the range and
        // stays.
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6) // ァ to ヶ: the hiragana 0x60 below
            c = QChar(char16_t(c.unicode() - 0x60));
    }
    return form;
}

bool dictationAnswerRight(const QString &typed, const QString &expected, const QString &reading, bool readingShown)
{
    const QString answer = dictationForm(typed);
    if (answer == dictationForm(expected))
        return true;
    const QString kana = dictationForm(reading);
    // For 猫 with the reading ねこ, a typed ネコ is right only while the reading is hidden; shown, it
    // would merely be copied. The check for an empty reading keeps an empty answer from matching a
    // word that has none.
    return !readingShown && !kana.isEmpty() && answer == kana;
}

bool dictationAnswerGiven(const QString &typed)
{
    // Spaces alone, full-width ones included, are no answer.
    return !dictationForm(typed).isEmpty();
}

Dictation::Dictation(ExerciseShared &shared, LessonDb *words, std::function<QString()> courseKey, QObject *parent)
    : ExerciseRun(shared, words, ExerciseTimer::Txtime, std::move(courseKey), parent)
{
    m_view.nextEnabled = !m_autonext;
}

ScoredSet Dictation::scoredSet() const
{
    ScoredSet set;
    set.kind = ExerciseKind::Dictation;
    set.databasePath = m_shared.tree().wordDatabase();
    set.table = lessontable::Study;
    set.setId = m_tingxieid;
    if (loadedRows())
        set.rowIds = loadedRows()->rowIds;
    set.count = loadedRows() ? m_shared.itemtotal() : m_view.count; // a word asked again is one question
    return set;
}

void Dictation::load()
{
    prepareLoad();
    m_tingxieid = wordSetId(courseKey());
    QString why;
    const bool ok = loadSet(lessontable::Study, m_tingxieid, &why);
    loaded(ok, why, QStringLiteral("本课没有可听写的单词（%1）。").arg(m_tingxieid));
}

void Dictation::review(const RunRows &rows, const QString &setId)
{
    prepareLoad();
    // The rows choose the words here; the id is only kept for scoredSet().
    m_tingxieid = setId;
    QString why;
    const bool ok = loadRows(lessontable::Study, rows, &why);
    loaded(ok, why, QStringLiteral("今天没有要复习的单词。"));
}

void Dictation::prepareLoad()
{
    m_view.submitEnabled = false;
    m_view.shuffleBoxVisible = true; // a new set is not a run yet: its order may be chosen
    // With input off, confirm() refuses until start() opens the run.
    m_view.inputEnabled = false;
    m_view.markVisible = false;
    m_view.answerVisible = false;
}

void Dictation::loaded(bool ok, const QString &why, const QString &empty)
{
    m_view.count = m_shared.itemtotal();
    m_view.listNo = m_shared.curno();
    if (!ok)
        m_view.note = QStringLiteral("无法读取单词：%1").arg(why);
    else if (m_shared.itemtotal() == 0)
        m_view.note = empty;
    else
        m_view.note.clear();
    // An empty note means there are words to ask; a failed read or an empty set leaves a text, and
    // start() refuses.
    m_view.startEnabled = m_view.note.isEmpty();
    emit changed();
}

void Dictation::start()
{
    if (!m_view.startEnabled || m_shared.itemtotal() <= 0)
        return;
    m_view.startEnabled = false;
    m_view.submitEnabled = true;
    m_view.shuffleBoxVisible = false;
    // Nothing of the last run may stay on screen: not its text, its mark or the expected word.
    m_view.markVisible = false;
    m_view.answerVisible = false;
    emit clearInput();
    // beginRun() comes before the number is shown and the word played, as both depend on the
    // current question.
    beginRun();
    m_view.listNo = m_shared.curno();
    playWord();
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
    // An empty answer is dropped before anything is marked or recorded, so pressing Enter too
    // early costs nothing.
    if (!m_view.inputEnabled || !dictationAnswerGiven(typed) || !m_shared.locateCurrent(*m_db))
        return;
    const bool right = dictationAnswerRight(typed, m_db->field(columnName(StudyColumn::Daan)), m_db->field(columnName(StudyColumn::Fy)),
                                            m_view.readingVisible);
    // Judged a second time as if the reading were hidden: passing only now means that the reading
    // was typed while it was on screen. The answer stays wrong, and the message tells the learner
    // why.
    if (!right && m_view.readingVisible && dictationAnswerRight(typed, m_db->field(columnName(StudyColumn::Daan)),
                                                                m_db->field(columnName(StudyColumn::Fy)), false))
        m_shared.reportProblem(QStringLiteral("读音显示时要写出单词的写法；取消勾选“发音”隐藏读音后，也可以输入读音。"));
    m_view.markRight = right;
    m_view.markVisible = true;
    if (right) {
        m_shared.effect(Effect::Click);
    } else {
        m_shared.effect(Effect::Wrong);
        m_view.answerVisible = m_showanswer;
    }
    // Passed on in two forms: for ねこ, "ねこ." and the plain "ねこ".
    recordAnswer(right, typed + QLatin1Char('.'), typed);
    emit changed();
}

QString Dictation::currentWord() const
{
    const QString jp = m_db->field(columnName(StudyColumn::Jp));
    // A word without a Jp text is named by its expected answer.
    return jp.isEmpty() ? m_db->field(columnName(StudyColumn::Daan)) : jp;
}

void Dictation::tickTxtime()
{
    // Ticks pass without effect until the advance set up after an answer is due.
    if (!advanceDue())
        return;
    nextWord();
    emit focusInput();
}

void Dictation::nextWord()
{
    m_view.answerVisible = false;
    const bool more = stepQuestion(m_view.count);
    // Stopped on every step, so that an advance still pending cannot skip the word just reached.
    stopAdvance();
    if (more) {
        m_view.listNo = m_shared.curno();
        playWord();
        emit clearInput();
        m_view.markVisible = false;
    } else {
        // At the end the last mark and number stay on screen; only typing is closed.
        m_view.inputEnabled = false;
    }
    emit changed();
}

void Dictation::next()
{
    if (!m_view.nextEnabled)
        return;
    m_shared.effect(Effect::Clique);
    nextWord();
    // nextWord() returns nothing, so the end is known by the position having passed the count.
    if (m_shared.curno() <= m_view.count) {
        emit focusInput();
    } else {
        m_view.nextEnabled = false;
        emit changed();
    }
}

void Dictation::handIn()
{
    m_view.inputEnabled = false; // the advance stops next: no next word plays
}

void Dictation::reopen(const QString &typed)
{
    // Opened again so that confirm() accepts a new answer; the earlier text is put back and the
    // word is played once more.
    m_view.inputEnabled = true;
    emit restoreInput(typed);
    playWord();
    emit changed();
    emit focusInput();
}

void Dictation::playWord()
{
    playCurrent();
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
    // More than display: confirm() reads this flag when it judges, so hiding the reading makes it
    // an accepted answer from then on.
    m_view.readingVisible = ticked;
    emit changed();
}

} // namespace wf
