#pragma once
#include <array>
#include <functional>

#include "core/base/datatree.h"
#include "trainer/exercisepanel.h"
#include "ui/skin/clicklabel.h"

class QCheckBox;
class QLineEdit;

namespace wf {

class ButtonEx;
class LessonDb;
class QuestionEngine;

// The practice panel `ceshipic` (modes 4 to 6): the prompt, the four options A to D, the right or
// wrong mark, the question number and count, three options and the buttons. It shows the engine's
// state and forwards every click to it.
class PracticePanel : public ExercisePanel
{
    Q_OBJECT
public:
    PracticePanel(QuestionEngine &engine, LessonDb *practice, DataTree tree,
                  std::function<void(const QString &)> report, QWidget *parent = nullptr);

    QLineEdit *timutext;
    std::array<ClickLabel *, 4> xuantext{};
    QLabel *zhengdalabel;
    QLabel *duicuomag1;
    QLabel *lxlistlabel;
    QLabel *lxcountlabel;
    QLabel *note; // why the set cannot be practised
    QCheckBox *xuanzecheck1; // show the right answer after a wrong answer
    QCheckBox *xuanzecheck2; // advance automatically
    QCheckBox *luancheck;    // shuffle
    ButtonEx *soundbtn;
    ButtonEx *nextbtn;
    ButtonEx *startbtn;
    ButtonEx *jiaojuanbtn;

private:
    void refreshOwn() override;

    QuestionEngine &m_engine;
};

} // namespace wf
