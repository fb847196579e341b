#pragma once
#include <QLineEdit>

#include "core/base/datatree.h"
#include "core/db/lessonschema.h"
#include "trainer/exercisepanel.h"

class QCheckBox;

namespace wf {

class AccentLabel;
class ButtonEx;
class Dictation;
class LessonDb;

// The dictation's input line `shurutext`: one line of text, typed directly or through the desktop's
// input method. Enter confirms the text (confirmed()); an Enter that only ends an input-method
// composition (while preedit text is open) confirms nothing. Ctrl+Z undoes typing while there is
// typing since the last Enter to undo; else it asks for the last answer to be taken back.
class DictationInput : public QLineEdit
{
    Q_OBJECT
public:
    explicit DictationInput(QWidget *parent = nullptr);
    bool composing() const { return m_composing; }
    // Shows a text that was not typed (the box emptied for the next word, an answer taken back).
    void showText(const QString &text);

signals:
    void confirmed(const QString &text);
    void takeBackAsked();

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

    void clearAnswer(); // empties the input line

private:
    void buildChecks();  // the option boxes and the captions of the lower row
    void followInput();  // the input line follows the dictation: cleared, restored, focused
    void refreshOwn() override;
    void bindReading(LessonDb *words); // duyinlabel shows the current row's reading with its accent
    void showAccent(LessonDb &words, const QString &reading);

    QCheckBox *m_tingxiecheck1; // show the expected word after a wrong answer
    QCheckBox *m_tingxiecheck2; // advance automatically
    QCheckBox *m_luancheck2;    // shuffle
    QCheckBox *m_duyincheck;    // play button available
    QCheckBox *m_cncheck;       // show the Chinese meaning
    QCheckBox *m_lxfycheck;     // show the reading
    QLabel *m_cnlabel;
    QLabel *m_duyinlabel;
    AccentLabel *m_readingAccent; // the reading's accent on duyinlabel
    QString m_accentSet;          // the set whose accents m_accents holds
    SetAccents m_accents;
    DictationInput *m_shurutext;
    QLabel *m_jplabel;
    QLabel *m_duicuomag;
    QLabel *m_llistlabel;
    QLabel *m_lcountlabel;
    QLabel *m_note;
    ButtonEx *m_lsoundbtn;
    ButtonEx *m_tingnextbtn;
    ButtonEx *m_lstartbtn;
    ButtonEx *m_ljiaojuanbtn;

    Dictation &m_dictation;
};

} // namespace wf
