#pragma once
#include <array>

#include "trainer/exercisepanel.h"
#include "ui/skin/clicklabel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace wf {

class ButtonEx;
class LessonDb;
class QuestionEngine;

// The game panel `gamepic` (mode 8): the prompt above a range of four targets that carry the
// options; a shot is an answer of the question engine. The type list `gamecom` chooses the direction.
class GamePanel : public ExercisePanel
{
    Q_OBJECT
public:
    GamePanel(QuestionEngine &engine, LessonDb *practice, QWidget *parent = nullptr);

    QString chosenGameType() const; // the entry of gamecom shown now

signals:
    void typeChosen(const QString &text); // a choice in gamecom

private:
    void buildTargets(LessonDb *practice); // the four targets and the plates that show the right answer
    RunView shownRun() const override; // with the game's own sound button and hit count
    void refreshOwn() override;

    QLineEdit *m_gmtimutxt;
    QCheckBox *m_gmlxcheck; // "打乱顺序"
    std::array<ClickLabel *, 4> m_gmxuantext{};
    std::array<QLabel *, 4> m_gmxianshi{};
    QComboBox *m_gamecom;
    QLabel *m_gmlistlabel;
    QLabel *m_gmcountlabel;
    QLabel *m_note;
    ButtonEx *m_gmsoundbtn;
    ButtonEx *m_gamestartbtn;
    ButtonEx *m_gameendbtn;

    QuestionEngine &m_engine;
};

} // namespace wf
