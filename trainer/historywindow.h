#pragma once
#include <QPointer>
#include <functional>

#include "core/base/datatree.h"
#include "core/history/history.h"
#include "ui/skin/skinwindow.h"

class QLabel;
class QProgressBar;
class QTreeWidget;

namespace wf {

class ButtonEx;
class ForecastPlot;
class HistoryReading;
struct CourseHistory;
class ParameterTuning;
class ScorePlot;
class ShadowingHistory;

// The learner's progress in one course: the score of every handed-in run over time (one line per
// kind of exercise), the latest runs as a table, and the 20 words answered wrong most often; a
// click on one of those plays its clip. The run table can be saved as CSV; a note beside the
// buttons says where the file went or why it was not written.
//
// With the data tree, it also shows the reviews of every course: the words due on each of the
// next 30 days, the share of the last 30 days' reviews answered right against the desired
// retention, and, once the log holds enough reviews, 优化参数, which fits the model to the log on a
// worker thread (progress bar and 取消) and says whether the new parameters were kept.
class HistoryWindow : public SkinWindow
{
    Q_OBJECT
public:
    using ClipPlayer = std::function<void(const MissedWord &)>;
    HistoryWindow(HistoryStore &store, ClipPlayer play, DataTree tree = DataTree());

    // Shows the window above `owner` at once and reads the course's history on a worker (a bar
    // shows it is being read); the plot, the lists and the reviews are filled once it is read.
    void showCourse(const QString &courseKey, const QString &courseName, QWidget *owner);
    bool loading() const; // the course's history is being read
    // Writes every run of the shown course (the table shows the latest TableRuns); false with *error
    // when the file cannot be written.
    bool exportCsv(const QString &path, QString *error);

    // Reads the review log again for the forecast and the share of right answers.
    void showReviews();
    ParameterTuning *tuning() const { return m_tuning; }
    ShadowingHistory *shadowing() const { return m_shadowing; }

    static constexpr int ForecastDays = 30;
    static constexpr int TableRuns = 100;  // runs in the table; the plot shows them all
    static constexpr int MissedWords = 20;

signals:
    void problem(const QString &message);
    // A fit kept new parameters: the words due may have changed.
    void parametersChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildRunViews();
    void buildReviewViews();
    void fill(const CourseHistory &history);
    void exportAsked();
    void showExportNote(const QString &text, bool failed);
    void tuningFinished(int outcome, double before, double after, const QString &problem);

    QLabel *m_courseLabel;
    ScorePlot *m_plot;
    QLabel *m_emptyNote;     // in place of the plot when the course has no runs
    QTreeWidget *m_runList;
    QTreeWidget *m_missedList;
    NoteLine *m_exportNote;  // where the last export went, or why it failed
    ButtonEx *m_daochubtn;   // export
    ButtonEx *m_guanbibtn;   // close
    ForecastPlot *m_forecast;
    QLabel *m_forecastNote;  // in place of the forecast when nothing is due
    QLabel *m_recallText;
    ButtonEx *m_youhuabtn;   // fit the parameters
    ButtonEx *m_quxiaobtn;   // cancel the fit
    QProgressBar *m_tuningProgress;
    QLabel *m_tuningNote;
    ParameterTuning *m_tuning = nullptr;
    QProgressBar *m_loadProgress;
    HistoryReading *m_reading;
    ShadowingHistory *m_shadowing; // in the place of the missed words, by gendubtn
    ButtonEx *m_gendubtn;
    DataTree m_tree;

    HistoryStore &m_store;
    ClipPlayer m_play;
    QString m_courseKey;
    QString m_shownKey; // the course the lists show, once read
    QList<HistoryRun> m_runs; // every run of the course, newest first
    QList<MissedWord> m_missed;
};

} // namespace wf
