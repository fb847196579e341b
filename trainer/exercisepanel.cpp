#include "trainer/exercisepanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QShortcut>

#include "core/exercise/exerciserun.h"
#include "ui/widgets/buttonex.h"

namespace wf {

ExercisePanel::ExercisePanel(const QString &formName, ExerciseRun &run, DataTree tree,
                             std::function<void(const QString &)> report, QWidget *parent)
    : SkinnedPanel(formName, parent)
    , m_run(run)
    , m_tree(std::move(tree))
    , m_report(std::move(report))
{
}

RunView ExercisePanel::shownRun() const
{
    return m_run.runView();
}

void ExercisePanel::follow()
{
    // Ctrl+Z takes the last answer back, wherever the keyboard is in the panel.
    auto *takeBackKey = new QShortcut(QKeySequence::Undo, this);
    connect(takeBackKey, &QShortcut::activated, this, [this] { m_run.takeBack(); });
    connect(&m_run, &ExerciseRun::changed, this, &ExercisePanel::refresh);
    refresh();
}

void ExercisePanel::focusStart()
{
    if (m_controls.start && m_controls.start->isEnabled() && m_controls.start->isVisibleTo(this))
        m_controls.start->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void ExercisePanel::refresh()
{
    const RunView v = shownRun();
    const RunControls &c = m_controls;
    // A run started from the keyboard: the keyboard stays with the panel (Enter goes on from
    // question to question), never on the next enabled button, which would be the hand-in.
    const bool startHadFocus = c.start->hasFocus();
    c.start->setEnabled(v.startEnabled);
    if (startHadFocus && !v.startEnabled && isVisible())
        setFocus(Qt::OtherFocusReason);
    c.submit->setEnabled(v.submitEnabled);
    if (c.next)
        c.next->setEnabled(v.nextEnabled);
    c.sound->setEnabled(v.soundEnabled);
    if (c.answer)
        c.answer->setVisible(v.answerVisible);
    if (c.mark) {
        if (v.markVisible)
            c.mark->setPixmap(dataPicture(v.markRight ? m_tree.rightMark() : m_tree.wrongMark(), m_report));
        c.mark->setVisible(v.markVisible);
    }
    if (c.shuffleBox)
        c.shuffleBox->setVisible(v.shuffleBoxVisible);
    c.listNo->setText(QString::number(v.listNo));
    c.count->setText(QString::number(v.count));
    c.note->setText(v.note);
    c.note->setVisible(!v.note.isEmpty());
    refreshOwn();
}

} // namespace wf
