#include "trainer/historywindow.h"
#include "trainer/scoreplot.h"
#include "core/base/atomicfile.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/plaintext.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QWindow>

namespace wf {
namespace {

QTreeWidget *table(SkinWindow *parent, const QString &name, const QStringList &headers)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(name);
    parent->placeControl(t);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setFrameShape(QFrame::NoFrame);
    t->setFont(cjkFont(QStringLiteral("宋体"), 9));
    t->setHeaderLabels(headers);
    t->header()->setStretchLastSection(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

} // namespace

HistoryWindow::HistoryWindow(HistoryStore &store, ClipPlayer play)
    : SkinWindow(QStringLiteral("history"), nullptr, Qt::Tool)
    , m_store(store)
    , m_play(std::move(play))
{
    setWindowTitle(QStringLiteral("历史记录"));
    setRoundedOutline();

    courseLabel = label(QStringLiteral("courseLabel"), cjkFont(QStringLiteral("宋体"), 12));

    plot = new ScorePlot(this);
    plot->setObjectName(QStringLiteral("plot"));
    placeControl(plot);
    emptyNote = label(QStringLiteral("emptyNote"), cjkFont(QStringLiteral("宋体"), 12));
    emptyNote->setAlignment(Qt::AlignCenter);
    emptyNote->setWordWrap(true);
    emptyNote->setText(QStringLiteral("这个课程还没有交卷记录。\n做完一次选择题、听写或游戏并交卷后，这里会画出每次的得分。"));

    runList = table(this, QStringLiteral("runList"),
                    {QStringLiteral("时间"), QStringLiteral("练习"), QStringLiteral("题数"), QStringLiteral("正确"),
                     QStringLiteral("错误"), QStringLiteral("未做"), QStringLiteral("得分")});
    const int runWidths[] = {104, 132, 42, 42, 42, 42, 50};
    for (int c = 0; c < 7; ++c)
        runList->setColumnWidth(c, runWidths[c]);

    missedList = table(this, QStringLiteral("missedList"),
                       {QStringLiteral("题目"), QStringLiteral("正确答案"), QStringLiteral("错")});
    missedList->setColumnWidth(0, 108);
    missedList->setColumnWidth(1, 112);
    missedList->setColumnWidth(2, 28);
    missedList->setToolTip(QStringLiteral("单击朗读"));
    missedList->setCursor(pointingHandCursor());
    connect(missedList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int row = missedList->indexOfTopLevelItem(item);
        if (row >= 0 && row < m_missed.size() && m_play)
            m_play(m_missed[row]);
    });

    daochubtn = button(QStringLiteral("daochubtn"));
    connect(daochubtn, &ButtonEx::Click, this, &HistoryWindow::exportAsked);
    guanbibtn = button(QStringLiteral("guanbibtn"));
    connect(guanbibtn, &ButtonEx::Click, this, &QWidget::close);
}

void HistoryWindow::showCourse(const QString &courseKey, const QString &courseName, QWidget *owner)
{
    m_courseKey = courseKey;
    courseLabel->setText(courseName.isEmpty() ? courseKey : QStringLiteral("%1（%2）").arg(courseName, courseKey));
    QString error;
    const std::optional<QList<HistoryRun>> runs = m_store.runs(courseKey, 0, &error);
    const std::optional<QList<MissedWord>> missed =
        runs ? m_store.mostMissed(courseKey, MissedWords, &error) : std::nullopt;
    m_runs = runs.value_or(QList<HistoryRun>());
    m_missed = missed.value_or(QList<MissedWord>());
    if (!missed)
        emit problem(error);

    plot->setRuns(m_runs);
    plot->setVisible(!m_runs.isEmpty());
    emptyNote->setVisible(m_runs.isEmpty());
    daochubtn->setEnabled(!m_runs.isEmpty());

    runList->clear();
    QList<QTreeWidgetItem *> rows;
    for (const HistoryRun &r : m_runs.mid(0, TableRuns)) {
        auto *item = new QTreeWidgetItem({r.finished.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                          r.kindTitle(), QString::number(r.questions), QString::number(r.right),
                                          QString::number(r.wrong), QString::number(r.unanswered), QString::number(r.score)});
        for (int c = 2; c < 7; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        rows << item;
    }
    runList->addTopLevelItems(rows);

    missedList->clear();
    rows.clear();
    for (const MissedWord &m : m_missed) {
        auto *item = new QTreeWidgetItem({m.prompt, m.rightAnswer, QString::number(m.count)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, plainToolTip(m.prompt));
        item->setToolTip(1, plainToolTip(m.rightAnswer));
        rows << item;
    }
    missedList->addTopLevelItems(rows);

    if (owner) {
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
        winId();
        if (QWindow *w = windowHandle())
            w->setTransientParent(owner->window()->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

bool HistoryWindow::exportCsv(const QString &path, QString *error)
{
    return replaceFileContent(path, runsAsCsv(m_runs), error);
}

void HistoryWindow::exportAsked()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("成绩-%1.csv").arg(m_courseKey));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出成绩表"), suggested,
                                                      QStringLiteral("CSV 表格 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error))
        emit problem(error);
}

void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

} // namespace wf
