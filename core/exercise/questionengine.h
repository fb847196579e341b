#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "core/exercise/exerciserun.h"
#include "core/exercise/practiceview.h"

namespace wf {

class LessonDb;

// The multiple-choice engine of the practice (modes 4 to 6) and of the game (mode 8): one question
// set of table lianxi on the practice data source `Data2`, answered one question at a time.
class QuestionEngine : public ExerciseRun
{
    Q_OBJECT
public:
    QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                   QObject *parent = nullptr);

    static QString directionWord(int direction); // "中选日", "日选中", "音选中"
    static QString directionTitle(int direction); // "看词义选单词", "看单词选词义", "听读音选单词"
    static QString optionField(int i) { return QString(QChar(u'a' + i)); } // a, b, c, d
    static QStringList gameTypes();

    const PracticeView &view() const { return m_view; }
    int direction() const { return m_direction; }
    QString lianxiid() const { return m_lianxiid; }
    bool showanswer() const { return m_showanswer; }

    void setDirection(int direction);
    void xuanze();           // loads the set of the current direction
    void start();            // startbtn, gamestartbtn
    void answer(int i);      // click of xuantext(i)
    void shoot(int i);       // click of gmxuantext(i)
    void next();             // nextbtn
    void luanxuan();         // advance to the next question
    void submit();           // jiaojuanbtn, gameendbtn
    void tingdu();           // the current question's clip (soundbtn, gmsoundbtn)
    void tickLxtime();

    void setShowAnswer(bool ticked); // xuanzecheck1
    void setAutoNext(bool ticked);   // xuanzecheck2
    void enableSoundButtons(bool sound, bool gameSound);
    // A choice in gamecom: sets the direction and loads its set; false for a text that is no type.
    bool chooseGameType(const QString &text);

private:
    void mark(int i, bool game);
    void sayUnanswerableQuestions();
    void showListNo(int no) override { m_view.listNo = no; }

    PracticeView m_view;
    int m_direction = 0;
    QString m_lianxiid;
};

} // namespace wf
