/*
 * Shows one course's scores, run table and most-missed words beside forecasts and parameter
 * fitting drawn from the review log. The constructor builds the controls empty; showCourse then
 * clears what belongs to another course and starts a background read, whose result reaches fill
 * through a signal. Two keys steer this: m_courseKey is the course asked for, m_shownKey the one
 * whose data the lists hold, so a late result for a course already left is dropped. The fill step
 * ends in showReviews, which also runs again after a fit that kept new parameters. Export writes
 * the runs held in memory, not the table's rows.
 */
#include "trainer/historywindow.h"
#include "trainer/shadowinghistory.h"
#include "trainer/forecastplot.h"
#include "trainer/scoreplot.h"
#include "core/history/historyreading.h"
#include "core/base/settingsfile.h"
#include "core/daily/parametertuning.h"
#include "core/review/optimizer.h"
#include "core/daily/memoryview.h"
#include "core/base/atomicfile.h"
#include "ui/desktop/windowhints.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fittext.h"
#include "ui/skin/noteline.h"
#include "ui/widgets/plaintext.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>

namespace wf {
namespace {

// Shared set-up of the two lists. The object name is set before placeControl, the order kept for
// the controls built by hand in this window.
QTreeWidget *table(SkinWindow *parent, const QString &name, const QStringList &headers)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(name);
    parent->placeControl(t);
    t->setRootIsDecorated(false);
    // Qt then takes one row's height for all of them instead of measuring each, so every row must
    // stay one height.
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setFrameShape(QFrame::NoFrame);
    t->setHeaderLabels(headers);
    // Otherwise the last column would take up the spare width and the widths set by the caller
    // would not hold.
    t->header()->setStretchLastSection(false);
    // Without this bar, a column beyond the right edge cannot be scrolled to, so the columns must
    // fit the viewport.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

} // namespace

// The tree is moved into m_tree, so the code below must use the member and not the parameter. The
// store is held by reference and has to outlive the window.
HistoryWindow::HistoryWindow(HistoryStore &store, ClipPlayer play, DataTree tree)
    : SkinWindow(QStringLiteral("history"), nullptr, Qt::Tool)
    , m_tree(std::move(tree))
    , m_store(store)
    , m_play(std::move(play))
{
    setWindowTitle(QStringLiteral("历史记录"));
    setRoundedOutline();

    m_courseLabel = label(QStringLiteral("courseLabel"));
    buildRunViews();
    buildReviewViews();
    // The course's runs and misses are read on a worker: a history of 100,000 runs takes a while.
    m_reading = new HistoryReading(m_store.path(), this);
    // The result comes back through this signal, so fill is the one place where read data enters
    // the window.
    connect(m_reading, &HistoryReading::read, this, &HistoryWindow::fill);
}

void HistoryWindow::buildRunViews()
{
    m_plot = new ScorePlot(this);
    m_plot->setObjectName(QStringLiteral("plot"));
    placeControl(m_plot);
    m_plot->setLook(look(m_plot->objectName()));
    m_emptyNote = label(QStringLiteral("emptyNote"));
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setText(QStringLiteral("这个课程还没有交卷记录。\n做完一次选择题、听写或游戏并交卷后，这里会画出每次的得分。"));
    m_loadProgress = new QProgressBar(this);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    placeControl(m_loadProgress);
    m_loadProgress->setRange(0, 0); // busy until the course's history is read
    m_loadProgress->setTextVisible(false);
    m_loadProgress->setAccessibleName(QStringLiteral("正在读取历史记录"));
    m_loadProgress->setToolTip(QStringLiteral("正在读取历史记录……"));
    m_loadProgress->hide();

    m_runList = table(this, QStringLiteral("runList"),
                    {QStringLiteral("时间"), QStringLiteral("练习"), QStringLiteral("题数"), QStringLiteral("正确"),
                     QStringLiteral("错误"), QStringLiteral("未做"), QStringLiteral("得分")});
    // One width for each of the seven headers, 454 pixels in all (104 + 132 + 4 × 42 + 50). A new
    // column needs an entry here and a higher bound in the loop, and the sum has to fit the list's
    // place.
    const int runWidths[] = {104, 132, 42, 42, 42, 42, 50};
    for (int c = 0; c < 7; ++c)
        m_runList->setColumnWidth(c, runWidths[c]);

    m_missedList = table(this, QStringLiteral("missedList"),
                       {QStringLiteral("单词"), QStringLiteral("词义"), QStringLiteral("错")});
    // The count keeps the width of its text; the word and its meaning share what is left of the
    // viewport, which ends where the scroll bar begins, so the count is never under the scroll bar.
    m_missedList->header()->setMinimumSectionSize(1);
    m_missedList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_missedList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_missedList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_missedList->setToolTip(QStringLiteral("单击朗读"));
    m_missedList->setCursor(pointingHandCursor());
    connect(m_missedList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // The row number serves as the index into m_missed, which works because fill adds the rows
        // in that list's order. Sorting the rows would play the wrong word.
        const int row = m_missedList->indexOfTopLevelItem(item);
        // The last test covers a window built without a player: calling an empty std::function
        // throws.
        if (row >= 0 && row < m_missed.size() && m_play)
            m_play(m_missed[row]);
    });

    m_exportNote = noteLine(QStringLiteral("exportNote"));
    m_exportNote->setWordWrap(true);
    m_exportNote->setTextInteractionFlags(Qt::TextSelectableByMouse); // a path can be copied
    m_exportNote->hide();

    m_daochubtn = button(QStringLiteral("daochubtn"));
    connect(m_daochubtn, &ButtonEx::Click, this, &HistoryWindow::exportAsked);
    m_guanbibtn = button(QStringLiteral("guanbibtn"));
    connect(m_guanbibtn, &ButtonEx::Click, this, &QWidget::close);
}

void HistoryWindow::buildReviewViews()
{
    m_forecast = new ForecastPlot(this);
    m_forecast->setObjectName(QStringLiteral("forecast"));
    placeControl(m_forecast);
    m_forecast->setLook(look(m_forecast->objectName()));
    m_forecastNote = label(QStringLiteral("forecastNote"));
    m_forecastNote->setWordWrap(true);
    m_recallText = label(QStringLiteral("recallText"));
    m_recallText->setWordWrap(true);
    m_tuningNote = label(QStringLiteral("tuningNote"));
    m_tuningNote->setWordWrap(true);
    m_tuningProgress = new QProgressBar(this);
    m_tuningProgress->setObjectName(QStringLiteral("tuningProgress"));
    placeControl(m_tuningProgress);
    m_tuningProgress->setTextVisible(false);
    m_tuningProgress->setAccessibleName(QStringLiteral("优化进度"));
    m_tuningProgress->hide();
    m_youhuabtn = button(QStringLiteral("youhuabtn"));
    m_youhuabtn->hide(); // until the review log is read and holds enough reviews
    m_quxiaobtn = button(QStringLiteral("quxiaobtn"));
    m_quxiaobtn->hide();
    m_tuning = new ParameterTuning(m_tree, this);
    connect(m_youhuabtn, &ButtonEx::Click, this, [this] {
        // A start that is refused leaves the controls as they are, since no fit of this click will
        // report an end.
        if (!m_tuning->start())
            return;
        m_youhuabtn->setEnabled(false);
        m_tuningProgress->setValue(0);
        m_tuningProgress->show();
        m_quxiaobtn->show();
        // The button just disabled can no longer hold the keyboard, so it goes to the cancel
        // button, which is shown first.
        m_quxiaobtn->setFocus(Qt::OtherFocusReason);
        m_tuningNote->setText(QStringLiteral("正在按您的复习记录优化参数……"));
    });
    connect(m_quxiaobtn, &ButtonEx::Click, m_tuning, &ParameterTuning::cancel);
    connect(m_tuning, &ParameterTuning::progress, this, [this](int done, int total) {
        // The maximum goes first because QProgressBar ignores a value outside its range: with the
        // maximum still at 100, a value of 150 of 400 would be lost.
        m_tuningProgress->setMaximum(total);
        m_tuningProgress->setValue(done);
    });
    connect(m_tuning, &ParameterTuning::finished, this,
            [this](ParameterTuning::Outcome outcome, double before, double after, const QString &problem) {
                // The outcome travels as an int because the header only forward-declares
                // ParameterTuning and so cannot name its nested enum; tuningFinished casts it
                // back.
                tuningFinished(int(outcome), before, after, problem);
            });
    // This call also hands back m_gendubtn through its last argument, so it must come before the
    // tab chain that uses the button.
    m_shadowing = ShadowingHistory::placeIn(*this, m_tree, &m_gendubtn);
    setTabChain({m_youhuabtn, m_quxiaobtn, m_daochubtn, m_guanbibtn, m_gendubtn, m_shadowing->wordList()});
}

void HistoryWindow::showReviews()
{
    // Without a data folder there is no review log, so the review controls are hidden and nothing
    // is read.
    if (m_tree.root().isEmpty()) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_forecast, m_forecastNote, m_recallText, m_youhuabtn, m_tuningNote})
            w->hide();
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QString error;
    MemoryView view(m_tree);
    const std::optional<QList<int>> counts = view.forecast(now, ForecastDays, &error);
    const bool memory = counts.has_value();
    // A failed read becomes an empty list: nothing counts as due, the plot is hidden and the note
    // in its place gives the error.
    const QList<int> forecast = counts.value_or(QList<int>());
    m_forecast->setCounts(forecast);
    // One day with a word due is enough: counts of 0, 0, 3 show the plot, while thirty zeros show
    // the note.
    const bool anyDue = std::any_of(forecast.begin(), forecast.end(), [](int c) { return c > 0; });
    m_forecast->setVisible(anyDue);
    m_forecastNote->setVisible(!anyDue);
    m_forecastNote->setText(!memory ? QStringLiteral("复习记录无法读取：%1").arg(error)
                                    : QStringLiteral("未来 30 天没有到期的单词。做过的练习会记为复习，到期后在这里显示。"));

    // The setting is a fraction: 0.9 is shown as 90%.
    const int retention = qRound(view.settings().retention * 100);
    // Not asked for once the forecast could not be read; the text then gives the desired retention
    // alone.
    const std::optional<RecallShare> recall = memory ? view.recentRecall(now, 30, &error) : std::nullopt;
    if (!recall)
        m_recallText->setText(QStringLiteral("期望的记忆保持率 %1%。").arg(retention));
    else if (recall->reviews == 0)
        m_recallText->setText(QStringLiteral("近 30 天没有复习。期望的记忆保持率 %1%。").arg(retention));
    else
        m_recallText->setText(QStringLiteral("近 30 天复习 %1 次，答对 %2%，期望的记忆保持率 %3%。")
                                  .arg(recall->reviews)
                                  .arg(qRound(recall->share() * 100))
                                  .arg(retention));
    const std::optional<qint64> reviews = memory ? view.reviewCount(&error, MinReviewsToFit) : std::nullopt;
    // A count that could not be read is treated like too few reviews, so the fit is not offered.
    const bool enough = reviews && *reviews >= MinReviewsToFit;
    m_youhuabtn->setVisible(enough);
    m_youhuabtn->setEnabled(!m_tuning->running());
    // During a fit the note belongs to its progress message. At other times it is rewritten here,
    // which also wipes the result of an earlier fit.
    if (!m_tuning->running())
        m_tuningNote->setText(enough ? QString()
                                     : QStringLiteral("复习满 %1 次后，可按您自己的记录优化参数。").arg(MinReviewsToFit));
    m_tuningNote->show();
}

void HistoryWindow::tuningFinished(int outcome, double before, double after, const QString &problem)
{
    m_tuningProgress->hide();
    m_quxiaobtn->hide();
    m_youhuabtn->setEnabled(true);
    // The cancel button hidden above may have held the keyboard, so it returns to the button that
    // started the fit.
    m_youhuabtn->setFocus(Qt::OtherFocusReason);
    // Four fixed decimals, so that close results can be compared: 0.34567 and 0.3391 appear as
    // 0.3457 and 0.3391. A lower loss means better predictions. Only the first two outcomes use
    // this text.
    const QString losses = QStringLiteral("留出复习的对数损失：原 %1，新 %2。")
                               .arg(before, 0, 'f', 4)
                               .arg(after, 0, 'f', 4);
    switch (ParameterTuning::Outcome(outcome)) {
    case ParameterTuning::Outcome::Kept:
        // Must come before the note is set, because showReviews writes to the same label.
        showReviews(); // the forecast with the new parameters
        m_tuningNote->setText(losses + QStringLiteral("新参数更准，已采用。"));
        emit parametersChanged();
        break;
    case ParameterTuning::Outcome::NotBetter:
        m_tuningNote->setText(losses + QStringLiteral("新参数不更准，仍用原参数。"));
        break;
    case ParameterTuning::Outcome::Cancelled:
        m_tuningNote->setText(QStringLiteral("已取消优化，参数没有改变。"));
        break;
    case ParameterTuning::Outcome::Failed:
        m_tuningNote->setText(QStringLiteral("优化没有完成，参数没有改变：%1").arg(problem));
        break;
    }
}

void HistoryWindow::showCourse(const QString &courseKey, const QString &courseName, QWidget *owner)
{
    // When the same course is opened again, its old lists stay visible until the new reading
    // replaces them.
    if (courseKey != m_shownKey) { // nothing of another course stays while this one is read
        // Emptied rather than set to the new key, since the lists hold no course until fill runs.
        m_shownKey.clear();
        m_runs.clear();
        m_missed.clear();
        m_plot->setRuns({});
        m_plot->hide();
        m_emptyNote->hide();
        m_runList->clear();
        m_missedList->clear();
    }
    // Set before the reading starts, because fill compares each result with it.
    m_courseKey = courseKey;
    // Both values go into one arg call, so a course name that itself contains %2 is not
    // substituted again.
    m_courseLabel->setText(courseName.isEmpty() ? courseKey : QStringLiteral("%1（%2）").arg(courseName, courseKey));
    m_daochubtn->setEnabled(false); // until the runs to export are read
    m_exportNote->hide(); // a note on another course's export does not apply
    m_loadProgress->show();
    m_reading->start(courseKey, MissedWords);

    showAbove(owner);
}

void HistoryWindow::fill(const CourseHistory &history)
{
    // The result is of a course left meanwhile. The progress bar stays, as the course now wanted
    // has not been delivered yet.
    if (history.courseKey != m_courseKey)
        return;
    m_loadProgress->hide();
    m_shownKey = history.courseKey;
    m_runs = history.runs;
    m_missed = history.missed;
    // A problem is passed on, but whatever was read is still shown.
    if (!history.problem.isEmpty())
        emit problem(history.problem);

    if (QString shadowingError; !m_shadowing->showCourse(history.courseKey, &shadowingError))
        emit problem(shadowingError);

    m_plot->setRuns(m_runs);
    m_plot->setVisible(!m_runs.isEmpty());
    m_emptyNote->setVisible(m_runs.isEmpty());
    m_daochubtn->setEnabled(!m_runs.isEmpty());

    m_runList->clear();
    QList<QTreeWidgetItem *> rows;
    // The runs are newest first, so this takes the latest ones: of 250 runs the table shows 100,
    // while the plot and the export have all 250.
    for (const HistoryRun &r : m_runs.mid(0, TableRuns)) {
        auto *item = new QTreeWidgetItem({r.finished.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                          r.kindTitle(), QString::number(r.questions), QString::number(r.right),
                                          QString::number(r.wrong), QString::number(r.unanswered), QString::number(r.score)});
        // Columns 2 to 6 hold numbers; the time and the exercise stay left-aligned.
        for (int c = 2; c < 7; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        rows << item;
    }
    m_runList->addTopLevelItems(rows);

    m_missedList->clear();
    // Only the pointers are dropped: the items belong to the run list since they were added to it.
    rows.clear();
    for (const MissedWord &m : m_missed) {
        auto *item = new QTreeWidgetItem({cappedText(m.word), cappedText(m.meaning), QString::number(m.count)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The cells hold capped text, so the tool tips are made from the full word and meaning.
        item->setToolTip(0, plainToolTip(m.word));
        item->setToolTip(1, plainToolTip(m.meaning));
        rows << item;
    }
    m_missedList->addTopLevelItems(rows);
    // Laid out now, with their scroll bars, as they are painted next (they are on screen already).
    m_runList->doItemsLayout();
    m_missedList->doItemsLayout();

    // After the lists: the review log is read through a connection that may also bring the
    // history's tables up to date, which must not come before the lists are read as they are.
    showReviews();
}

bool HistoryWindow::loading() const
{
    return m_reading->running();
}

// Writes m_runs as it stands, which is empty between a change of course and the end of its
// reading; the export button is disabled for that time.
bool HistoryWindow::exportCsv(const QString &path, QString *error)
{
    return replaceFileContent(path, runsAsCsv(m_runs), error);
}

void HistoryWindow::exportAsked()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("成绩-%1.csv").arg(m_courseKey));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出成绩表"), suggested,
                                                      QStringLiteral("CSV 表格 (*.csv)"));
    // The keyboard comes back here, not to whichever window the window manager picks.
    returnFocusAfterDialog(this);
    // An empty path means the dialog was cancelled: no file is written and an earlier note stays.
    if (path.isEmpty())
        return;
    QString error;
    if (exportCsv(path, &error)) {
        showExportNote(QStringLiteral("成绩表已保存为 %1。").arg(QDir::toNativeSeparators(path)), false);
    } else {
        showExportNote(QStringLiteral("导出表格没有成功：%1").arg(error), true);
        // Besides the note in this window, the failure goes out to whoever listens to the signal.
        emit problem(error);
    }
}

void HistoryWindow::showExportNote(const QString &text, bool failed)
{
    m_exportNote->say(text, failed ? NoteLine::Tone::Failure : NoteLine::Tone::News);
    // The tool tip repeats the whole text, in case a long path does not fit the note's space.
    m_exportNote->setToolTip(plainToolTip(text));
    m_exportNote->show();
}

void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    // A plain top-level widget does not close on Escape as a QDialog does, so it is handled here;
    // other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

} // namespace wf
