/*
 * Runs a set of four-option questions, shown as a practice panel or as a shooting game, with one
 * view holding the state of both. A direction is chosen, a set is loaded, start() opens the
 * options, and mark() closes them again once an answer is given. From there a timer tick, the next
 * button or the confirm key leads to nextQuestion(), which reopens them. The fields of the
 * question are read through m_db, while its number comes from m_shared. Panels learn of a new
 * state through changed().
 */
#include "core/exercise/questionengine.h"

#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"

namespace wf {
QuestionEngine::QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                               QObject *parent)
    : ExerciseRun(shared, practice, ExerciseTimer::Lxtime, std::move(courseKey), parent)
{
    // The next button is the opposite of automatic advance, so the view must start out in step
    // with that setting.
    m_view.nextEnabled = !m_autonext;
}

QStringList QuestionEngine::gameTypes()
{
    QStringList titles;
    // The order must stay that of AllDirections, because chooseGameType() uses the position of a
    // title as the index of its direction.
    for (Direction d : AllDirections)
        titles << directionTitle(d);
    return titles;
}

void QuestionEngine::setDirection(Direction direction)
{
    m_direction = direction;
}

ScoredSet QuestionEngine::scoredSet() const
{
    ScoredSet set;
    set.kind = m_kind;
    set.direction = m_direction;
    set.databasePath = m_shared.tree().practiceDatabase();
    set.table = lessontable::Practice;
    set.setId = m_lianxiid;
    if (loadedRows())
        set.rowIds = loadedRows()->rowIds;
    set.count = loadedRows() ? m_shared.itemtotal() : m_view.count; // a word asked again is one question
    return set;
}

// setDirection() alone loads nothing: the set id is built here from the course key and the
// direction, so the direction must be set before this call.
void QuestionEngine::loadQuestions(ExerciseKind kind)
{
    prepareLoad(kind);
    m_lianxiid = questionSetId(courseKey(), m_direction);
    QString why;
    const bool ok = loadSet(lessontable::Practice, m_lianxiid, &why);
    loaded(ok, why, QStringLiteral("本课没有“%1”的练习题（%2）。").arg(directionTitle(m_direction), m_lianxiid));
}

void QuestionEngine::review(const RunRows &rows, const QString &setId)
{
    prepareLoad(ExerciseKind::Choice);
    // Rows from several sets share this one name, which scoredSet() later passes on as the set id.
    m_lianxiid = setId;
    QString why;
    const bool ok = loadRows(lessontable::Practice, rows, &why);
    loaded(ok, why, QStringLiteral("今天没有要复习的单词。"));
}

void QuestionEngine::prepareLoad(ExerciseKind kind)
{
    m_kind = kind;
    m_view.optionsEnabled = false;
    m_view.submitEnabled = false;
    m_view.markVisible = false;
    m_view.answerVisible = false;
    m_view.shuffleBoxVisible = true; // a new set is not a run yet: its order may be chosen
    // loaded() enables the start button only when the note is empty, so a note left from an
    // earlier set would keep a good set from starting.
    m_view.note.clear();
}

void QuestionEngine::loaded(bool ok, const QString &why, const QString &empty)
{
    const int total = m_shared.itemtotal();
    m_view.count = total;
    m_view.listNo = m_view.gameListNo = m_shared.curno();

    // A failed read is tested before the total, so that it is not reported as an empty set.
    if (!ok)
        m_view.note = QStringLiteral("无法读取练习题：%1").arg(why);
    else if (total == 0)
        m_view.note = empty;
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
        const QString right = m_db->fieldAt(row, columnName(PracticeColumn::Xuanxiang));
        // The length test is needed because contains() looks for a substring: an empty text or
        // "ab" would pass without it. The match is case-sensitive, so "A" is listed too.
        if (right.size() != 1 || !QStringLiteral("abcd").contains(right))
            idds << m_db->fieldAt(row, lessoncolumn::Number);
    }
    // At most five numbers are listed: seven such questions give the count 7, the first five
    // numbers and an ellipsis.
    if (!idds.isEmpty())
        m_shared.reportProblem(QStringLiteral("练习题 %1 中有 %2 道题的正确答案不是 a、b、c、d 之一（题号 %3），这些题无法答对。")
                             .arg(m_lianxiid)
                             .arg(idds.size())
                             .arg(idds.mid(0, 5).join(QStringLiteral("、")) + (idds.size() > 5 ? QStringLiteral("…") : QString())));
}

void QuestionEngine::start()
{
    // Also guards proceed(), which calls this without checking whether a set is ready.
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
    if (m_direction == Direction::SoundToWord)
        playQuestion();
}

void QuestionEngine::answer(int i)
{
    mark(i, false);
}

void QuestionEngine::shoot(int i)
{
    mark(i, true);
}

// Common path of a click and a shot. The options are closed at the end, so a second click on the
// same question does nothing until they are opened again.
void QuestionEngine::mark(int i, bool game)
{
    // The index is checked because optionField() just adds it to 'a': 4 would name a field "e".
    // locateCurrent() must succeed first, since the fields read below are those of the current
    // record.
    if (!m_view.optionsEnabled || i < 0 || i > 3 || !m_shared.locateCurrent(*m_db))
        return;
    const QString letter = optionField(i);
    const QString right = m_db->field(columnName(PracticeColumn::Xuanxiang));
    const QString chosen = m_db->field(letter);
    const bool isRight = right == letter; // exact: "A" is not "a"
    m_view.markRight = isRight;
    if (isRight) {
        m_shared.effect(game ? Effect::Hit : Effect::Click);
    } else {
        m_shared.effect(game ? Effect::Miss : Effect::Wrong);
        m_view.answerVisible = m_showanswer;
        if (game) {
            // A missed shot uncovers the right option on its own target: "c" gives index 2. The
            // size test keeps out an empty letter, for which indexOf() would return 0.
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

QString questionWord(Direction direction, const std::function<QString(const QString &field)> &field)
{
    if (direction == Direction::WordToMeaning)
        return field(columnName(PracticeColumn::Timu));
    // The answer column wins; when it is empty the right letter names the field to read, so "c"
    // returns the text of option c. A letter outside a to d gives an empty word.
    const QString daan = field(columnName(PracticeColumn::Daan));
    if (!daan.isEmpty())
        return daan;
    const QString right = field(columnName(PracticeColumn::Xuanxiang));
    return right.size() == 1 && QStringLiteral("abcd").contains(right) ? field(right) : QString();
}

QString QuestionEngine::currentWord() const
{
    return questionWord(m_direction, [this](const QString &name) { return m_db->field(name); });
}

void QuestionEngine::tickLxtime()
{
    if (!advanceDue())
        return;
    // The step comes first so that the clip played is that of the new question.
    nextQuestion();
    if (m_direction == Direction::SoundToWord)
        playQuestion();
    m_view.targetsVisible = true;
    m_view.overlayVisible = {};
    stopAdvance();
    emit changed();
}

void QuestionEngine::nextQuestion()
{
    m_view.answerVisible = false;
    // When there is no further question the options stay closed and the mark of the last answer
    // stays on show.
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
    nextQuestion();
}

void QuestionEngine::proceed()
{
    // start() sets submitEnabled and loading a set clears it, so here it tells whether a run is
    // on.
    if (!m_view.submitEnabled) {
        start();
        return;
    }
    if (m_view.optionsEnabled)
        return; // the question waits for its answer
    // Reached only with the current question answered: at question 10 of 10 the run is handed in,
    // at 9 it goes on.
    if (m_shared.curno() >= m_view.count) {
        submit();
        return;
    }
    m_shared.effect(Effect::Clique);
    nextQuestion();
    if (m_direction == Direction::SoundToWord)
        playQuestion();
    m_view.targetsVisible = true;
    m_view.overlayVisible = {};
    emit changed();
}

void QuestionEngine::handIn()
{
    m_shared.effect(Effect::Clique);
    m_view.optionsEnabled = false; // the advance stops next: nothing reopens them
    m_view.markVisible = false;
}

// Puts back what mark() closed or hid, so the same question can be answered again. The text is
// ignored because an answer here is a choice.
void QuestionEngine::reopen(const QString &)
{
    m_view.optionsEnabled = true;
    m_view.targetsVisible = true;
    m_view.overlayVisible = {};
    m_view.gameListNo = m_shared.curno();
    if (m_direction == Direction::SoundToWord)
        playQuestion();
}

bool QuestionEngine::advancesAutomatically() const
{
    return m_kind == ExerciseKind::Game || ExerciseRun::advancesAutomatically();
}

void QuestionEngine::playQuestion()
{
    playCurrent();
}

void QuestionEngine::setShowAnswer(bool ticked)
{
    m_shared.effect(Effect::Clique);
    ExerciseRun::setShowAnswer(ticked);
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
    // An unknown text returns before the direction or the loaded set is touched; only the game's
    // sound button is already off by then, which is why changed() is emitted.
    const int index = gameTypes().indexOf(text);
    if (index < 0) {
        emit changed();
        return false;
    }
    setDirection(AllDirections[index]);
    if (m_direction == Direction::SoundToWord)
        enableSoundButtons(true, true);
    loadQuestions(ExerciseKind::Game);
    return true;
}

} // namespace wf
