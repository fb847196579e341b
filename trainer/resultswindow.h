#pragma once
#include <array>

#include "core/base/datatree.h"
#include "core/exercise/scoring.h"
#include "ui/skin/skinnedpanel.h"
#include "ui/desktop/windowdrag.h"

class QCheckBox;
class QTreeWidget;

namespace wf {

class ButtonEx;
class Effects;

// The results window `score`: the counts of the run, the score drawn with digit pictures, the list
// of the set's records (all, or the wrong answers only) and, on closing, the reset of every answer of
// the set. Borderless with rounded corners, not in the taskbar; owned by the main window, which is
// disabled while it is shown. A close by the window manager is a click on the close button.
class ResultsWindow : public SkinnedPanel
{
    Q_OBJECT
public:
    ResultsWindow(DataTree tree, Effects *effects, QWidget *mainWindow);

    // `openscore`: shows the window for the run just submitted.
    void openScore(const ScoredSet &set, int right, int wrong);
    // Closing (guanbibtn): resets the answers of the set, hides the window and re-enables the main
    // window; closed() then lets the exercise reset its counters and question number.
    void closeScore();

    int scorevalue() const { return m_scorevalue; }

    QLabel *countlabel;  // questions in the set
    QLabel *zdtslabel;   // right
    QLabel *zctslabel;   // wrong
    QLabel *weizuolabel; // not answered
    std::array<QLabel *, 3> scoremag{}; // the score's digits, left to right
    QTreeWidget *ListView1;
    QCheckBox *cuocheck; // wrong answers only
    ButtonEx *guanbibtn;
    ButtonEx *lishibtn;  // opens the history of handed-in runs
    QLabel *note;        // a database or picture problem

signals:
    void closed();
    void problem(const QString &message);
    void historyRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void duicuosj(); // fill the list from the set or the wrong-answer query
    void say(const QString &message);

    DataTree m_tree;
    Effects *m_effects;
    QWidget *m_mainWindow;
    ScoreSheet m_sheet;
    WindowDrag m_drag;
    int m_scorevalue = 0;
};

} // namespace wf
