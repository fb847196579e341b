#pragma once
#include <array>

#include "ui/skin/clicklabel.h"
#include "ui/skin/skinnedpanel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace wf {

class ButtonEx;
class LessonDb;
class QuestionEngine;

// The game panel `gamepic` (mode 8): the prompt above a range of four targets that carry the
// options; a shot is an answer of the question engine. The type list `gamecom` chooses the direction.
class GamePanel : public SkinnedPanel
{
    Q_OBJECT
public:
    GamePanel(QuestionEngine &engine, LessonDb *practice, QWidget *parent = nullptr);

    void refresh(); // from the engine's view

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
    QuestionEngine &m_engine;
};

} // namespace wf
