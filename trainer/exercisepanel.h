#pragma once
#include <functional>

#include "core/base/datatree.h"
#include "core/exercise/runview.h"
#include "ui/skin/skinnedpanel.h"

class QCheckBox;
class QLabel;

namespace wf {

class ButtonEx;
class ExerciseRun;

// A panel that shows one exercise run: the practice, the game and the dictation panel. refresh()
// shows the run's view on the controls the panel has (those it lacks stay null), then what only the
// panel shows; it follows every change of the run.
class ExercisePanel : public SkinnedPanel
{
    Q_OBJECT
public:
    void refresh();
    // The keyboard goes to the start button (a new run begins with Enter or Space), or to the panel
    // when it cannot start.
    void focusStart();

protected:
    ExercisePanel(const QString &formName, ExerciseRun &run, DataTree tree,
                  std::function<void(const QString &)> report, QWidget *parent);

    // The run as this panel shows it.
    virtual RunView shownRun() const;
    // What only this panel shows.
    virtual void refreshOwn() {}
    // Starts following the run's changes and shows it; the last step of a panel's constructor.
    void follow();

    struct RunControls
    {
        ButtonEx *start = nullptr;
        ButtonEx *submit = nullptr;
        ButtonEx *next = nullptr;
        ButtonEx *sound = nullptr;
        QLabel *mark = nullptr;
        QLabel *answer = nullptr;
        QLabel *listNo = nullptr;
        QLabel *count = nullptr;
        QLabel *note = nullptr;
        QCheckBox *shuffleBox = nullptr;
    };
    RunControls m_controls;
    ExerciseRun &m_run;
    DataTree m_tree;
    std::function<void(const QString &)> m_report;
};

} // namespace wf
