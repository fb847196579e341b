#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "core/exercise/exercisecodes.h"
#include "core/exercise/exerciserun.h"
#include "core/exercise/runview.h"

namespace wf {

class LessonDb;

// The Japanese word a multiple-choice question asks about, from the fields of its row: the prompt
// of 看单词选词义, the right option (its `daan`, else the option its letter names) of the others.
QString questionWord(Direction direction, const std::function<QString(const QString &field)> &field);

// The multiple-choice engine of the practice (modes 4 to 6) and of the game (mode 8): one question
// set of table lianxi on the practice data source `Data2`, answered one question at a time.
class QuestionEngine : public ExerciseRun
{
    Q_OBJECT
public:
    QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                   QObject *parent = nullptr);

    static QString optionField(int i) { return QString(QChar(u'a' + i)); } // a, b, c, d
    static QStringList gameTypes(); // the direction titles, in the order of the directions

    const PracticeView &view() const { return m_view; }
    const RunView &runView() const override { return m_view; }
    ExerciseKind kind() const override { return m_kind; }
    ScoredSet scoredSet() const override;
    void advanceTick() override { tickLxtime(); }
    Direction direction() const { return m_direction; }
    QString lianxiid() const { return m_lianxiid; }
    bool showanswer() const { return m_showanswer; }

    void setDirection(Direction direction);
    void loadQuestions(ExerciseKind kind = ExerciseKind::Choice); // `xuanze`: loads the set of the current direction for the practice or the game
    // Loads questions of several sets in the current direction (a review), named `setId`.
    void review(const RunRows &rows, const QString &setId);
    void start();            // startbtn, gamestartbtn
    void answer(int i);      // click of xuantext(i)
    void shoot(int i);       // click of gmxuantext(i)
    void next();             // nextbtn
    void nextQuestion();     // `luanxuan`: advance to the next question
    // The confirm key (Enter): starts a run that can start; once the current question is answered
    // goes on to the next one at once, or hands in after the last one. Does nothing while the
    // question waits for its answer.
    void proceed();
    void playQuestion();     // `tingdu`: the current question's clip (soundbtn, gmsoundbtn)
    void tickLxtime();

    void setShowAnswer(bool ticked) override; // xuanzecheck1
    void enableSoundButtons(bool sound, bool gameSound);
    // A choice in gamecom: sets the direction and loads its set; false for a text that is no type.
    bool chooseGameType(const QString &text);

private:
    void mark(int i, bool game);
    void prepareLoad(ExerciseKind kind);
    void loaded(bool ok, const QString &why, const QString &empty);
    void sayUnanswerableQuestions();
    RunView &mutableRunView() override { return m_view; }
    QString currentWord() const override;
    void handIn() override; // jiaojuanbtn, gameendbtn
    void reopen(const QString &typed) override;
    // The game has no next button: it goes on after every shot, whatever the practice's setting.
    bool advancesAutomatically() const override;

    PracticeView m_view;
    Direction m_direction = Direction::MeaningToWord;
    ExerciseKind m_kind = ExerciseKind::Choice;
    QString m_lianxiid;
};

} // namespace wf
