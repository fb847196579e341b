#pragma once
#include <array>

#include "core/base/datatree.h"
#include "core/history/history.h"
#include "core/exercise/scoring.h"
#include "ui/skin/skinnedpanel.h"
#include "ui/desktop/windowdrag.h"

class QCheckBox;
class QTreeWidget;

namespace wf {

class AnswerWriter;
class ButtonEx;
class Effects;
class NoteLine;

// The results window `score`: the counts of the run, the score drawn with digit pictures, the list
// of the set's records (all, or the wrong answers only) and, on closing, the reset of every answer of
// the set. Borderless with rounded corners, not in the taskbar; owned by the main window, which is
// disabled while it is shown. A close by the window manager is a click on the close button.
//
// The run goes into the history through the write queue when the window shows, so that the window
// never waits on a lock another program holds: while it waits, a line of its own says so. When the
// history refuses it, the line says why, the window offers 重试 and 另存为CSV, and closing it leaves
// the set's answers as they are until the run is kept one way or the other. When the disk is full,
// the line says exactly which writes are not stored yet (they stay queued, and go to the answers
// journal at the end if there is room for it) and offers 另存为CSV to another place.
class ResultsWindow : public SkinnedPanel
{
    Q_OBJECT
public:
    // `history`: where handed-in runs are kept; none keeps nothing (and closing always resets).
    // `writer`: the queue the run goes through; without one it is stored in `history` at once.
    ResultsWindow(DataTree tree, Effects *effects, QWidget *mainWindow, HistoryStore *history = nullptr,
                  AnswerWriter *writer = nullptr);

    // `openscore`: shows the window for the run just submitted. `run` names the exercise and the
    // course; the window reads the set's answers into it and stores it in the history.
    // `setAsideAs`: where a damaged history was moved during the run (by a review of an answer).
    void openScore(const ScoredSet &set, int right, int wrong, const HistoryRun &run = {},
                   const QString &setAsideAs = {});
    // Closing (guanbibtn): resets the answers of the set once the run is kept, hides the window and
    // re-enables the main window; closed() then lets the exercise reset its counters and question number.
    void closeScore();
    // News of the history during the run (a damaged file moved aside), shown in the keeping note.
    void addNews(const QString &news);
    // Writes the run with its answers as CSV; the run then counts as kept. False with *error.
    bool saveRunCsv(const QString &path, QString *error);

    int score() const { return m_scorevalue; } // `scorevalue`
    // The run is in the history, queued for it, or in a CSV file (always, without a history).
    bool runKept() const { return m_runKept; }
    // The run waits in the write queue.
    bool runQueued() const { return m_keeping.ticket != 0; }

signals:
    void closed();
    void problem(const QString &message);
    void historyRequested();
    // The run waited in the queue and is now in the history.
    void runStored();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildList();      // ListView1: the questions with the right answer, the learner's and the mark
    void followWriter();   // waits and a full disk of the answer queue are said in the keeping note
    void duicuosj(); // fill the list from the set or the wrong-answer query
    void say(const QString &message);
    // Reads the set into the run (once) and stores it in the history; the outcome is shown.
    void keepRun(bool retry);
    void saveAsked();
    void showKeeping();
    void historyWriteDone(quint64 ticket, bool stored, const QString &message);

    QLabel *m_countlabel;  // questions in the set
    QLabel *m_zdtslabel;   // right
    QLabel *m_zctslabel;   // wrong
    QLabel *m_weizuolabel; // not answered
    std::array<QLabel *, 3> m_scoremag{}; // the score's digits, left to right
    QTreeWidget *m_list; // ListView1
    QCheckBox *m_cuocheck; // wrong answers only
    ButtonEx *m_guanbibtn;
    ButtonEx *m_lishibtn;  // opens the history of handed-in runs
    ButtonEx *m_chongshibtn; // stores the run in the history again (while it is not there)
    ButtonEx *m_lingcunbtn;  // saves the run as CSV (while it is not in the history)
    QLabel *m_note;        // a database or picture problem
    NoteLine *m_keepnote;  // what became of the run when it did not simply go into the history

    // What became of the run.
    struct Keeping
    {
        bool captured = false;     // the set's answers are in the run
        QString historyError;      // why the history did not take it (empty: it did)
        QString setAsideAs;        // where a damaged history was moved
        QString savedTo, csvError; // the CSV file it went to, or why it did not
        bool retried = false;
        quint64 ticket = 0;        // the run's write in the queue, while it waits there
        bool stored = false;       // the queue stored it
        bool waited = false;       // it was said to wait first
        QString news;              // said of a stored run (a damaged history moved aside)
        bool waiting = false;      // ... longer than a moment (another program's lock)
        QString noRoom;            // why the queue cannot write now (a full disk)
        int answersWaiting = 0;    // of the set, not stored yet while there is no room
    };

    DataTree m_tree;
    Effects *m_effects;
    QWidget *m_mainWindow;
    HistoryStore *m_history;
    AnswerWriter *m_writer;
    ScoreSheet m_sheet;
    WindowDrag m_drag;
    int m_scorevalue = 0;
    int m_right = 0, m_wrong = 0;
    HistoryRun m_run;
    Keeping m_keeping;
    bool m_runKept = true;
    bool m_heard = false; // the run asked by sound (听读音选单词, its game)
    QRect m_listPlace; // the list's place while the keeping note is hidden
};

} // namespace wf
