#pragma once
#include <QLineEdit>

#include "core/base/datatree.h"
#include "trainer/exercisepanel.h"

class QCheckBox;

namespace wf {

class ButtonEx;
class Dictation;
class LessonDb;

// The dictation's input line `shurutext`: one line of text, typed directly or through the desktop's
// input method. Enter confirms the text (confirmed()); an Enter that only ends an input-method
// composition (while preedit text is open) confirms nothing.
class DictationInput : public QLineEdit
{
    Q_OBJECT
public:
    explicit DictationInput(QWidget *parent = nullptr);
    bool composing() const { return m_composing; }

signals:
    void confirmed(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_composing = false;
};

// The dictation panel `tingxiepic` (mode 7): the hints, the play button, the input line, the mark
// and the expected word, the word number and count, six options and the buttons.
class DictationPanel : public ExercisePanel
{
    Q_OBJECT
public:
    DictationPanel(Dictation &dictation, LessonDb *words, DataTree tree,
                   std::function<void(const QString &)> report, QWidget *parent = nullptr);

    QCheckBox *tingxiecheck1; // show the expected word after a wrong answer
    QCheckBox *tingxiecheck2; // advance automatically
    QCheckBox *luancheck2;    // shuffle
    QCheckBox *duyincheck;    // play button available
    QCheckBox *cncheck;       // show the Chinese meaning
    QCheckBox *lxfycheck;     // show the reading
    QLabel *cnlabel;
    QLabel *duyinlabel;
    DictationInput *shurutext;
    QLabel *jplabel;
    QLabel *duicuomag;
    QLabel *llistlabel;
    QLabel *lcountlabel;
    QLabel *note;
    ButtonEx *lsoundbtn;
    ButtonEx *tingnextbtn;
    ButtonEx *lstartbtn;
    ButtonEx *ljiaojuanbtn;

private:
    void refreshOwn() override;

    Dictation &m_dictation;
};

} // namespace wf
