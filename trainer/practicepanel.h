#pragma once
#include <array>
#include <functional>
#include <QColor>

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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The panel itself has the keyboard during a run (1 to 4, A to D and Enter answer and go on):
    // a ring round the question shows it.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshOwn() override;

    QLineEdit *m_timutext;
    std::array<ClickLabel *, 4> m_xuantext{};
    QLabel *m_zhengdalabel;
    QLabel *m_duicuomag1;
    QLabel *m_lxlistlabel;
    QLabel *m_lxcountlabel;
    QLabel *m_note; // why the set cannot be practised
    QCheckBox *m_xuanzecheck1; // show the right answer after a wrong answer
    QCheckBox *m_xuanzecheck2; // advance automatically
    QCheckBox *m_luancheck;    // shuffle
    ButtonEx *m_soundbtn;
    ButtonEx *m_nextbtn;
    ButtonEx *m_startbtn;
    ButtonEx *m_jiaojuanbtn;

    QColor m_focusInk; // the mark round the prompt while the panel has the keyboard
    QuestionEngine &m_engine;
};

} // namespace wf
