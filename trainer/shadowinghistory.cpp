/*
 * Shows which words of a course were shadowed, with a plot of the attempts at the selected one.
 * showCourse() reads the words from the history database and fills the list; making a row current
 * leads to selectWord(), which reads that word's attempts and hands them to the plot. Row numbers
 * in the list are indices into m_shadowed, so the two must be filled in the same order and the
 * list must stay unsorted. placeIn() puts the whole part, hidden at first, into a window with a
 * button that toggles it.
 */
#include "trainer/shadowinghistory.h"

#include "ui/skin/skincolours.h"
#include "ui/skin/skinnedwidget.h"
#include "ui/widgets/buttonex.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wf {

// The figures of one word's attempts, in their order, joined by a line; 0 to 100 upwards.
class ShadowingHistory::Plot : public QWidget
{
public:
    explicit Plot(QWidget *parent) : QWidget(parent) { setAccessibleName(QStringLiteral("跟读相似度变化")); }
    void setAttempts(const QList<ShadowingAttempt> &attempts)
    {
        m_attempts = attempts;
        QStringList said;
        // The plot is also put into words for screen readers, including attempts without a figure:
        // 80, none and 90 are read as 80、无、90.
        for (const ShadowingAttempt &a : attempts)
            said << (a.figure ? QString::number(*a.figure) : QStringLiteral("无"));
        setAccessibleDescription(said.isEmpty() ? QStringLiteral("没有跟读记录")
                                                : QStringLiteral("每次的相似度：%1").arg(said.join(QStringLiteral("、"))));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), skincolour::laneCard);
        // The left margin of 26 holds the scale's numbers, which are right-aligned in the first 20
        // pixels.
        const QRectF area = QRectF(rect()).adjusted(26, 9, -8, -8);
        p.setPen(skincolour::laneText);
        for (const int v : {0, 50, 100}) {
            const double y = area.bottom() - v / 100.0 * area.height();
            p.drawText(QRectF(0, y - 7, 20, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
            p.setPen(skincolour::waveform);
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            // The grid line changed the pen, and the next number is text again.
            p.setPen(skincolour::laneText);
        }
        const int n = int(m_attempts.size());
        if (n == 0)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        QPointF last;
        bool drawn = false;
        for (int i = 0; i < n; ++i) {
            // Attempts are spaced evenly by their order, not by time: five of them stand at 0,
            // 1/4, 1/2, 3/4 and 1 of the width. A single one goes to the middle, as n - 1 would be
            // zero.
            const double x = n == 1 ? area.center().x() : area.left() + area.width() * i / (n - 1);
            // An attempt without a figure keeps its place on the axis but breaks the line: 60,
            // none, 80 gives two dots with nothing between them.
            if (!m_attempts[i].figure) {
                drawn = false;
                continue;
            }
            const QPointF at(x, area.bottom() - *m_attempts[i].figure / 100.0 * area.height());
            p.setPen(QPen(skincolour::attemptContour, 2));
            // `last` holds a point only once `drawn` is set, so the first dot and the one after a
            // gap get no line.
            if (drawn)
                p.drawLine(last, at);
            p.setBrush(skincolour::attemptContour);
            p.drawEllipse(at, 3, 3);
            last = at;
            drawn = true;
        }
    }

private:
    QList<ShadowingAttempt> m_attempts;
};

ShadowingHistory::ShadowingHistory(DataTree tree, QWidget *parent)
    : QWidget(parent)
    , m_tree(std::move(tree))
{
    setObjectName(QStringLiteral("shadowingHistory"));
    setAccessibleName(QStringLiteral("跟读录音记录"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_heading = new QLabel(QStringLiteral("跟读录音"), this);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() * 1.1);
    m_heading->setFont(bold);
    layout->addWidget(m_heading);
    m_words = new QTreeWidget(this);
    m_words->setObjectName(QStringLiteral("shadowedWords"));
    m_words->setAccessibleName(QStringLiteral("跟读过的单词"));
    m_words->setRootIsDecorated(false);
    m_words->setHeaderLabels({QStringLiteral("单词"), QStringLiteral("次数"), QStringLiteral("最近"), QStringLiteral("最好")});
    // The last column would otherwise take the spare width; it goes to the words instead, and the
    // three number columns stay as wide as their contents.
    m_words->header()->setStretchLastSection(false);
    m_words->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        m_words->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(m_words, 3);
    m_plot = new Plot(this);
    m_plot->setObjectName(QStringLiteral("shadowingPlot"));
    layout->addWidget(m_plot, 2);
    // Connected after the plot is made, because selectWord() passes its result there. Without a
    // current item the row is -1, which empties the plot.
    connect(m_words, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { selectWord(item ? m_words->indexOfTopLevelItem(item) : -1); });
}

ShadowingHistory *ShadowingHistory::placeIn(SkinnedWidget &window, const DataTree &tree, ButtonEx **toggle)
{
    // The window is the parent and so owns the part; the caller gets a plain pointer, and the
    // toggle button through `toggle`.
    auto *part = new ShadowingHistory(tree, &window);
    window.placeControl(part);
    part->hide();
    ButtonEx *button = window.button(QStringLiteral("gendubtn"));
    QObject::connect(button, &ButtonEx::Click, part, [part, button] {
        part->setVisible(!part->isVisible());
        // Where the two overlap, the button has to stay above the part, or it could not be clicked
        // to hide it again.
        button->raise();
    });
    *toggle = button;
    return part;
}

bool ShadowingHistory::showCourse(const QString &courseKey, QString *error)
{
    m_courseKey = courseKey;
    // Starts as an empty list, not as no value: without a data tree the call succeeds with nothing
    // to show, and false is returned only when reading the words failed.
    std::optional<QList<ShadowedWord>> words = QList<ShadowedWord>();
    if (!m_tree.root().isEmpty()) // a history window without the tree shows no attempts
        words = ShadowingAttempts(m_tree.historyDatabase()).words(courseKey, error);
    // After a failed read the list is emptied too, so no words of the previous course remain under
    // the new key.
    m_shadowed = words.value_or(QList<ShadowedWord>());
    m_words->clear();
    // A missing figure is shown as a dash, which keeps it apart from a real 0.
    auto figure = [](std::optional<int> f) { return f ? QString::number(*f) : QStringLiteral("—"); };
    for (const ShadowedWord &w : m_shadowed) {
        auto *item = new QTreeWidgetItem({w.word, QString::number(w.attempts), figure(w.latest), figure(w.best)});
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, QStringLiteral("最近一次：%1").arg(QDateTime::fromSecsSinceEpoch(w.lastAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        m_words->addTopLevelItem(item);
    }
    m_heading->setText(m_shadowed.isEmpty() ? QStringLiteral("跟读录音：还没有记录（在全文跟读时勾选『跟读录音』）")
                                            : QStringLiteral("跟读录音：%1 个单词").arg(m_shadowed.size()));
    m_heading->setWordWrap(true);
    // Making the first row current runs selectWord(0) through the signal connected in the
    // constructor. With no words there is no row to select, so the plot is cleared directly.
    if (!m_shadowed.isEmpty())
        m_words->setCurrentItem(m_words->topLevelItem(0));
    else
        selectWord(-1);
    return words.has_value();
}

void ShadowingHistory::selectWord(int row)
{
    m_attempts.clear();
    // Rows outside the list, -1 among them, leave the attempts empty, and the plot then draws just
    // its scale.
    if (row >= 0 && row < m_shadowed.size() && !m_tree.root().isEmpty()) {
        ShadowingAttempts store(m_tree.historyDatabase());
        // No error text is asked for here: a failed read looks like a word without attempts.
        m_attempts = store.attempts(m_courseKey, m_shadowed[row].word, nullptr).value_or(QList<ShadowingAttempt>());
    }
    m_plot->setAttempts(m_attempts);
}

} // namespace wf
