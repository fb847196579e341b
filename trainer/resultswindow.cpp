/*
 * Shows the outcome of a finished exercise set, puts it into the practice history and clears the
 * set's answers when the window closes. openScore() starts each run: it resets m_keeping, fills
 * the counts and the list from m_sheet, and calls keepRun(), which appends to the history directly
 * or queues the run with the writer. A queued run gets its result later through the writer's
 * signals. These paths record what happened in m_keeping, and showKeeping() turns that state into
 * the note, its tone and the retry and save buttons. m_runKept carries the result to closeScore(),
 * which clears the answers only when it is set.
 */
#include "trainer/resultswindow.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainterPath>
#include <QTreeWidget>

#include "core/base/atomicfile.h"
#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/media/effects.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fittext.h"
#include "ui/skin/noteline.h"
#include "ui/desktop/windowhints.h"
#include "ui/skin/skincolours.h"

namespace wf {

// The panel has no parent widget; openScore() ties it to `mainWindow` instead. `effects`,
// `mainWindow`, `history` and `writer` may each be null. When both a history and a writer are
// given, runs go through the writer and keepRun() does not touch the history itself.
ResultsWindow::ResultsWindow(DataTree tree, Effects *effects, QWidget *mainWindow, HistoryStore *history,
                             AnswerWriter *writer)
    : SkinnedPanel(QStringLiteral("score"), nullptr)
    , m_tree(std::move(tree))
    , m_effects(effects)
    , m_mainWindow(mainWindow)
    , m_history(history)
    , m_writer(writer)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tidequest－同步练习"));

    // Rounded outline (8 x 8 corner ellipses); the skin's key colour is see-through.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
    QRegion shape(outline.toFillPolygon().toPolygon());
    const QPixmap back = skin().background();
    const QBitmap keyed = back.createMaskFromColor(skincolour::key, Qt::MaskInColor);
    shape -= QRegion(keyed);
    setMask(shape);

    m_countlabel = label(QStringLiteral("countlabel"));
    m_zdtslabel = label(QStringLiteral("zdtslabel"));
    m_zctslabel = label(QStringLiteral("zctslabel"));
    m_weizuolabel = label(QStringLiteral("weizuolabel"));
    for (int i = 0; i < 3; ++i) {
        // The control names count from 1 and the array from 0: m_scoremag[0] is scoremag(1) and
        // takes the first digit of the score.
        QLabel *digit = label(QStringLiteral("scoremag(%1)").arg(i + 1));
        digit->setScaledContents(true);
        digit->hide();
        m_scoremag[size_t(i)] = digit;
    }
    buildList();

    m_cuocheck = checkBox(QStringLiteral("cuocheck"), QString(), false);
    connect(m_cuocheck, &QCheckBox::clicked, this, &ResultsWindow::duicuosj);

    m_note = label(QStringLiteral("note"));
    m_note->hide();
    m_keepnote = noteLine(QStringLiteral("keepnote"));
    m_keepnote->setWordWrap(true);
    m_keepnote->setTextInteractionFlags(Qt::TextSelectableByMouse); // a path can be copied
    m_keepnote->hide();

    m_guanbibtn = button(QStringLiteral("guanbibtn"));
    connect(m_guanbibtn, &ButtonEx::Click, this, &ResultsWindow::closeScore);
    m_lishibtn = button(QStringLiteral("lishibtn"));
    connect(m_lishibtn, &ButtonEx::Click, this, &ResultsWindow::historyRequested);
    m_chongshibtn = button(QStringLiteral("chongshibtn"));
    connect(m_chongshibtn, &ButtonEx::Click, this, [this] { keepRun(true); });
    m_chongshibtn->hide();
    m_lingcunbtn = button(QStringLiteral("lingcunbtn"));
    connect(m_lingcunbtn, &ButtonEx::Click, this, &ResultsWindow::saveAsked);
    m_lingcunbtn->hide();
    // Reading order: the window opens with the focus on its list (Enter and Esc still close it).
    setTabChain({m_list, m_cuocheck, m_chongshibtn, m_lingcunbtn, m_lishibtn, m_guanbibtn});

    // Without a writer keepRun() knows its result at once, so there are no later signals to
    // follow.
    if (m_writer)
        followWriter();
}

void ResultsWindow::buildList()
{
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    placeControl(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("题目"), QStringLiteral("正确答案"), QStringLiteral("您的答案"),
                                QStringLiteral("结果")});
    // Read after placeControl() has given the list its size. The four shares add up to just under
    // the whole: a list 420 wide gets columns of 168, 120, 70 and 60, together 418.
    const int w = m_list->width();
    m_list->setColumnWidth(0, int(w / 2.5));
    m_list->setColumnWidth(1, int(w / 3.5));
    m_list->setColumnWidth(2, w / 6);
    m_list->setColumnWidth(3, w / 7);
    // The list's full place, kept because showKeeping() shortens the list from here each time;
    // starting from the current geometry, it could never grow back.
    m_listPlace = m_list->geometry();
}

// Called only with a writer. The result of a run arrives in historyWriteDone(); the other three
// signals only refresh what the note says about the queue.
void ResultsWindow::followWriter()
{
    connect(m_writer, &AnswerWriter::historyWriteDone, this, &ResultsWindow::historyWriteDone);
    // A wait, or a full disk, is said while the run or the set's answers are not stored.
    auto look = [this] {
        if (!isVisible())
            return;
        // Waiting concerns this run only while it has a ticket. `waited` stays set once a wait or
        // a full disk was seen, so that showKeeping() can confirm the late success; a run stored
        // without delay gets no such line.
        m_keeping.waiting = m_keeping.ticket != 0 && m_writer->isWaiting();
        m_keeping.noRoom = m_writer->noRoomReason();
        m_keeping.waited = m_keeping.waited || m_keeping.waiting || !m_keeping.noRoom.isEmpty();
        m_keeping.answersWaiting = 0;
        // Only answers bound for this set's table count; writes for other tables may be in the
        // same queue.
        for (const AnswerWrite &w : m_writer->pending())
            m_keeping.answersWaiting += w.table == m_sheet.set().table ? 1 : 0;
        showKeeping();
    };
    connect(m_writer, &AnswerWriter::waitingChanged, this, look);
    connect(m_writer, &AnswerWriter::problem, this, look);
    connect(m_writer, &AnswerWriter::drained, this, look);
}

// Each run begins here. The order matters: the keeping state is reset first, then the sheet is
// opened, and only then is the run kept.
void ResultsWindow::openScore(const ScoredSet &set, int right, int wrong, const HistoryRun &run,
                              const QString &setAsideAs)
{
    m_note->hide();
    m_heard = set.direction == Direction::SoundToWord;
    m_right = right;
    m_wrong = wrong;
    m_run = run;
    // This also drops the ticket of an earlier run, so a late result for that run no longer
    // matches in historyWriteDone().
    m_keeping = {};
    m_keeping.setAsideAs = setAsideAs;
    // Taken as kept until keepRun() finds otherwise. With neither history nor writer it stays
    // true, and closing clears the answers.
    m_runKept = true;
    showKeeping();
    if (m_mainWindow) {
        const QRect main = m_mainWindow->frameGeometry();
        move(main.center() - QPoint(width() / 2, height() / 2));
        ownWindow(this, m_mainWindow);
    }
    show();
    raise();
    activateWindow();
    m_zdtslabel->setText(QString::number(right));
    m_zctslabel->setText(QString::number(wrong));
    m_list->clear();
    m_countlabel->setText(QString::number(set.count));
    m_weizuolabel->setText(QString::number(notAnswered(set.count, right, wrong)));
    QString error;
    if (m_sheet.open(set, &error))
        duicuosj();
    else
        say(error);
    // The main window stays disabled until closeScore() enables it, so every way out of this
    // window has to go through there.
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    // Comes after m_sheet.open(), because captureRun() builds the run from m_sheet.set().
    keepRun(false);

    m_scorevalue = scoreValue(right, wrong);
    const QString digits = QString::number(m_scorevalue);
    // One label per digit: 100 fills all three, 85 puts 8 and 5 in the first two and leaves the
    // third hidden. That relies on closeScore() having hidden the labels of the previous score.
    for (int i = 0; i < digits.size() && i < 3; ++i) {
        QLabel *mag = m_scoremag[size_t(i)];
        const QString file = m_tree.scoreDigit(digits[i].digitValue());
        const QPixmap picture(file);
        if (picture.isNull()) {
            mag->setPixmap({});
            mag->setText(digits.mid(i, 1)); // the digit as text when its picture is missing
            say(QStringLiteral("图片 %1 无法读取。").arg(file));
        } else {
            mag->setPixmap(picture);
        }
        mag->show();
    }
}

// Runs when a set is opened and again at each click on the check box, whose state is passed to
// m_sheet.rows(). The list is cleared before reading, so a failed read leaves it empty, with the
// error in the note, and not showing rows of the other choice.
void ResultsWindow::duicuosj()
{
    m_list->clear();
    QList<ResultRow> rows;
    QString error;
    if (!m_sheet.rows(m_cuocheck->isChecked(), &rows, &error)) {
        say(error);
        return;
    }
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const ResultRow &r : rows) {
        // A listening question's prompt is the same for every word ("请听录音…"): the row names
        // the word that was heard instead.
        const QString prompt = m_heard && !r.daan.isEmpty() ? QStringLiteral("♪ %1").arg(r.daan) : r.timu;
        items << new QTreeWidgetItem(QStringList{cappedText(prompt), cappedText(r.daan),
                                                 cappedText(shownAnswer(m_sheet.set().kind, r.nin)), r.shuru});
    }
    m_list->addTopLevelItems(items);
}

// Called by openScore() and by the retry button. It can be repeated: the run is captured once and
// reused, and a run that already has a ticket is not queued a second time.
void ResultsWindow::keepRun(bool retry)
{
    if (!m_history && !m_writer)
        return;
    m_keeping.retried = retry;
    QString error, setAsideAs;
    if (!m_keeping.captured)
        m_keeping.captured = captureRun(m_sheet.set(), m_right, m_wrong, &m_run, &error);
    // With a writer, `stored` means no more than accepted into the queue. If the write fails
    // later, historyWriteDone() takes that back.
    bool stored = false;
    if (!m_keeping.captured) {
        stored = false;
    } else if (!m_writer) {
        // m_history is not null here: the check at the top lets a missing writer through only when
        // there is a history.
        stored = m_history->append(&m_run, &error, &setAsideAs);
    } else if (m_run.right + m_run.wrong <= 0) {
        stored = true; // a hand-in with no answer given is no run
    } else {
        // Queued: the history takes it as soon as it can; historyWriteDone() tells.
        if (m_keeping.ticket == 0)
            m_keeping.ticket = m_writer->enqueueHistory(runWrite(m_run), &error);
        stored = m_keeping.ticket != 0;
    }
    m_keeping.historyError = stored ? QString() : error;
    if (!setAsideAs.isEmpty())
        m_keeping.setAsideAs = setAsideAs;
    // A copy saved as CSV counts as kept even when the history refuses the run.
    m_runKept = stored || !m_keeping.savedTo.isEmpty();
    showKeeping();
    if (!stored || !setAsideAs.isEmpty())
        emit problem(m_keepnote->text());
}

// Works without a successful keepRun(): a run not yet captured is captured here. On failure
// savedTo and m_runKept stay as they were, so an earlier saved copy still counts. The note is left
// to the caller to refresh.
bool ResultsWindow::saveRunCsv(const QString &path, QString *error)
{
    if (!m_keeping.captured && !(m_keeping.captured = captureRun(m_sheet.set(), m_right, m_wrong, &m_run, error)))
        return false;
    if (!replaceFileContent(path, runAsCsv(m_run), error))
        return false;
    m_keeping.savedTo = path;
    m_runKept = true;
    return true;
}

// Replaces any earlier news, and openScore() wipes it, so it has to be called after the window was
// opened for the run.
void ResultsWindow::addNews(const QString &news)
{
    m_keeping.news = news;
    showKeeping();
}

void ResultsWindow::historyWriteDone(quint64 ticket, bool stored, const QString &message)
{
    // Ticket 0 stands for nothing queued, and other tickets belong to other runs; neither may
    // change this run's state.
    if (ticket == 0 || ticket != m_keeping.ticket)
        return;
    // Cleared on failure too; otherwise keepRun() would take the run for still queued and a retry
    // would do nothing.
    m_keeping.ticket = 0;
    m_keeping.waiting = false;
    m_keeping.noRoom = m_writer->noRoomReason();
    if (stored) {
        m_keeping.historyError.clear();
        m_keeping.stored = true;
        if (!message.isEmpty())
            m_keeping.news = message;
        emit runStored();
    } else {
        m_keeping.historyError = message;
        // The queue no longer holds the run, so only a CSV copy keeps it. Without one closeScore()
        // leaves the answers in the set.
        m_runKept = !m_keeping.savedTo.isEmpty();
    }
    showKeeping();
    if (!stored || !message.isEmpty())
        emit problem(stored ? message : QStringLiteral("本次成绩没有记入历史：%1").arg(message));
}

void ResultsWindow::saveAsked()
{
    const QString stamp = (m_run.finished.isValid() ? m_run.finished : QDateTime::currentDateTimeUtc())
                              .toLocalTime()
                              .toString(QStringLiteral("yyyyMMdd-HHmm"));
    const QString suggested = QDir::home().filePath(QStringLiteral("成绩-%1-%2.csv").arg(m_run.courseKey, stamp));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存本次成绩"), suggested,
                                                      QStringLiteral("CSV 表格 (*.csv)"));
    // Done before the path is checked, so that a cancelled dialog gives the focus back as well.
    // Cancelling leaves an earlier csvError standing.
    returnFocusAfterDialog(this);
    if (path.isEmpty())
        return;
    QString error;
    m_keeping.csvError = saveRunCsv(path, &error) ? QString() : error;
    showKeeping();
    if (!m_keeping.csvError.isEmpty())
        emit problem(m_keeping.csvError);
}

// Rebuilds the note, the list's height and both buttons from m_keeping alone, so it can be called
// after any change, in any order and also while the window is hidden.
void ResultsWindow::showKeeping()
{
    const Keeping &k = m_keeping;
    QStringList lines;
    if (!k.setAsideAs.isEmpty())
        lines << QStringLiteral("练习历史已损坏，原文件已改名为 %1 留存，新的练习历史从本次成绩开始。")
                     .arg(QDir::toNativeSeparators(k.setAsideAs));
    if (!k.news.isEmpty())
        lines << k.news;
    // Not stored yet because the disk is full: exactly what waits, and what becomes of it.
    const bool noRoom = !k.noRoom.isEmpty() && (k.ticket != 0 || k.answersWaiting > 0);
    // A full disk takes precedence over the other outcomes. With a ticket and 3 answers pending,
    // the line names both the run and the 3 answers.
    if (noRoom) {
        QStringList waiting;
        if (k.ticket != 0)
            waiting << QStringLiteral("本次成绩");
        if (k.answersWaiting > 0)
            waiting << QStringLiteral("%1 个答案").arg(k.answersWaiting);
        lines << QStringLiteral("%1还没有保存：%2。它们留在队列中，有空间后即保存；程序结束时仍未保存的写入答案日志，"
                                "日志也写不下时就会丢失。请按“另存为CSV”把本次成绩另存到其他位置。")
                     .arg(waiting.join(QStringLiteral("和 ")), k.noRoom);
        if (!k.savedTo.isEmpty())
            lines << QStringLiteral("本次成绩已另存为 %1。").arg(QDir::toNativeSeparators(k.savedTo));
        if (!k.csvError.isEmpty())
            lines << QStringLiteral("另存为 CSV 没有成功：%1").arg(k.csvError);
    } else if (k.ticket != 0 && k.waiting) {
        lines << QStringLiteral("本次成绩在排队等待保存：另一个程序正在使用练习历史或数据库，它放开后即记入历史。");
    }
    if (noRoom) {
        // said above
    } else if (!k.historyError.isEmpty()) {
        lines << QStringLiteral("本次成绩没有记入历史：%1").arg(k.historyError);
        if (!k.savedTo.isEmpty())
            lines << QStringLiteral("本次成绩已另存为 %1。").arg(QDir::toNativeSeparators(k.savedTo));
        else
            lines << QStringLiteral("关闭本窗口不会清除这次的答案。请按“重试”再记入历史，或按“另存为CSV”另存成绩。");
        if (!k.csvError.isEmpty())
            lines << QStringLiteral("另存为 CSV 没有成功：%1").arg(k.csvError);
    } else if (k.retried && k.ticket == 0) {
        // Only after a retry, and only once no ticket is open: a retried run that is still queued
        // is not reported as recorded.
        lines << QStringLiteral("本次成绩已记入历史。");
    } else if (k.stored && k.waited) {
        lines << QStringLiteral("本次成绩已记入历史。");
    }
    // A failure while the run is kept nowhere or a save failed, else news.
    m_keepnote->say(lines.join(QLatin1Char('\n')),
                    m_runKept && k.csvError.isEmpty() && !noRoom ? NoteLine::Tone::News : NoteLine::Tone::Failure);
    m_keepnote->setVisible(!lines.isEmpty());
    // The list gives the note the room beneath it.
    QRect list = m_listPlace;
    // isVisibleTo() and not isVisible(), because openScore() calls this before show(), when no
    // child counts as visible yet. A note at y 300 ends the list at 294 at the latest; qMin()
    // keeps a lower note from stretching the list.
    if (m_keepnote->isVisibleTo(this))
        list.setBottom(qMin(list.bottom(), m_keepnote->y() - 6));
    m_list->setGeometry(list);
    // No retry while the disk is full, as the writes are still queued; saving elsewhere is offered
    // in both cases.
    m_chongshibtn->setVisible(!k.historyError.isEmpty() && !noRoom);
    m_lingcunbtn->setVisible(!k.historyError.isEmpty() || noRoom);
}

// A queued run counts as kept, so its answers are cleared without waiting for the write.
void ResultsWindow::closeScore()
{
    if (m_effects)
        m_effects->play(Effect::Clique);
    // A run kept nowhere keeps its answers in the set.
    if (QString error; m_runKept && !m_sheet.reset(&error))
        say(error);
    m_weizuolabel->setText(QStringLiteral("0"));
    // Enabled before the focus goes back, since a disabled window cannot take it.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
    returnFocusTo(m_mainWindow);
    emit closed();
    for (QLabel *mag : m_scoremag)
        mag->hide();
}

void ResultsWindow::say(const QString &message)
{
    m_note->setText(message);
    m_note->show();
    emit problem(message);
}

void ResultsWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter or Space on a button reached with Tab clicks it; else the keyboard closes the window as
    // the close button does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *focused = qobject_cast<ButtonEx *>(focusWidget());
    // The retry and save buttons come and go with showKeeping(); a hidden one is not clicked, and
    // Enter then closes the window.
    if (focused && focused->isVisible() && (enter || event->key() == Qt::Key_Space))
        emit focused->Click();
    else if (event->key() == Qt::Key_Escape || enter)
        closeScore();
    else
        SkinnedPanel::keyPressEvent(event);
}

void ResultsWindow::mousePressEvent(QMouseEvent *event)
{
    // The borderless window is moved by dragging its background.
    m_drag.press(this, event);
    SkinnedPanel::mousePressEvent(event);
}

void ResultsWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    SkinnedPanel::mouseMoveEvent(event);
}

void ResultsWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    SkinnedPanel::mouseReleaseEvent(event);
}

void ResultsWindow::showEvent(QShowEvent *event)
{
    keepOffTaskbar(this);
    SkinnedPanel::showEvent(event);
}

void ResultsWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close (its close button, Alt+F4) does what the close button does.
    if (event->spontaneous() && isVisible()) {
        // Ignored so that Qt does not close the window itself: closeScore() hides it and also
        // enables the main window, which would otherwise stay locked. A close() from the program
        // is not spontaneous and takes the normal way below.
        event->ignore();
        closeScore();
        return;
    }
    SkinnedPanel::closeEvent(event);
}

} // namespace wf
