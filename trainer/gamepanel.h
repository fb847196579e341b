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

    QLineEdit *gmtimutxt;
    QCheckBox *gmlxcheck; // "打乱顺序"
    std::array<ClickLabel *, 4> gmxuantext{};
    std::array<QLabel *, 4> gmxianshi{};
    QComboBox *gamecom;
    QLabel *gmlistlabel;
    QLabel *gmcountlabel;
    QLabel *note;
    ButtonEx *gmsoundbtn;
    ButtonEx *gamestartbtn;
    ButtonEx *gameendbtn;

signals:
    void typeChosen(const QString &text); // a choice in gamecom

private:
    RunView shownRun() const override; // with the game's own sound button and hit count
    void refreshOwn() override;

    QuestionEngine &m_engine;
};

} // namespace wf
