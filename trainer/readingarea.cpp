#include "trainer/readingarea.h"

#include "trainer/wordlistmodel.h"
#include "ui/skin/skinnedwidget.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/plaintext.h"
#include "ui/widgets/xpcheckbox.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeView>

#include <algorithm>

namespace wf {

namespace {

// The colour a frame or box of the reading area is filled with, as its description gives it.
QString backColour(const SkinnedWidget &host, const QWidget *control)
{
    return host.look(control->objectName()).colour(QStringLiteral("BackColor")).name();
}

// Columns of ListView1: the three texts, then the clip data out of view.
using enum WordListModel::Column;

QString initialStripText(int line)
{
    static const char *const texts[3] = {"日文", "发音", "中文"};
    return QString::fromUtf8(texts[line]);
}

} // namespace

ReadingArea::ReadingArea(SkinnedWidget &host, Player &player, const DataTree &tree, Effects *effects)
    : QObject(&host)
    , m_host(host)
    , m_loop(new ReadingLoop(player, tree, effects, ReadingLoop::trainerStyle(), this))
    , m_timers(new ReadingTimers(*m_loop))
{
    m_loop->setList(this);
    connect(m_loop, &ReadingLoop::problem, this, &ReadingArea::problem);
    buildList();
    buildChecks();
    buildSetters();
    buildStrip();
}

void ReadingArea::buildList()
{
    // Picture2 with the word list. The list fits inside its panel (a list taller than the panel
    // would lose its last row and scroll bar end under the panel's edge).
    m_listPanel = new QFrame(&m_host);
    m_listPanel->setObjectName(QStringLiteral("Picture2"));
    m_host.placeControl(m_listPanel);
    m_listPanel->setStyleSheet(QStringLiteral("QFrame#Picture2 { background: %1; }").arg(backColour(m_host, m_listPanel)));
    m_model = new WordListModel(this);
    // Said after the paint or the read that met it: the rows that could not be read stay empty.
    connect(m_model, &WordListModel::problem, this,
            [this](const QString &message) { emit problem(QStringLiteral("无法读取课程单词：%1").arg(message)); },
            Qt::QueuedConnection);
    m_list = new QTreeView(m_listPanel);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setAccessibleName(QStringLiteral("单词列表"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_host.placeControl(m_list);
    m_model->setSpeakerColour(m_host.look(m_list->objectName()).colour(QStringLiteral("SpeakerColor")));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setToolTip(QStringLiteral("单击朗读"));
    m_list->header()->setStretchLastSection(false);
    const int third = m_list->width() / 3;
    m_list->setColumnWidth(JpColumn, third);
    m_list->setColumnWidth(FyColumn, third);
    m_list->setItemDelegateForColumn(FyColumn, new AccentDelegate(m_list));
    connect(&AccentDisplay::instance(), &AccentDisplay::styleChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->header()->setSectionResizeMode(CnColumn, QHeaderView::Stretch);
    // The clip data rides along beyond the visible width.
    for (int c : {StartColumn, EndColumn, SoundColumn})
        m_list->setColumnHidden(c, true);
    m_list->installEventFilter(this);
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) { m_loop->clickRow(index.row() + 1); });
    // The strip follows the selected row, also when the keys move it (nothing is read then): it
    // shows the row as the list does, so a recall mode's blanked column stays blank until read.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        for (int line = 0; line < 3; ++line)
            setStripText(line, m_model->text(current.row(), line), current.row());
    });
}

void ReadingArea::buildChecks()
{
    // Display check boxes: richeck governs line 0, fycheck line 1, hancheck line 2.
    const struct { const char *name; const char *caption; int line; } checks[] = {
        {"richeck", "显示日语", 0}, {"hancheck", "显示中文", 2}, {"fycheck", "显示发音", 1}};
    for (const auto &c : checks) {
        auto *box = new XpCheckBox(&m_host);
        box->setObjectName(QString::fromUtf8(c.name));
        // Placed (with its font) before its caption is measured: measured in the default font, the
        // Chinese caption would have fontconfig look for a fallback font the window never draws with.
        m_host.placeControl(box);
        box->setCaption(QString::fromUtf8(c.caption));
        box->setValue(1);
        const int line = c.line;
        connect(box, &XpChoice::Click, this, [this, line] { toggleStripLine(line); });
        m_checks[line] = box;
    }
}

void ReadingArea::buildSetters()
{
    // controlframe(0): the repeat and pause setters.
    auto *setters = new QFrame(&m_host);
    setters->setObjectName(QStringLiteral("controlframe0"));
    m_host.placeControl(setters);
    setters->setStyleSheet(QStringLiteral("QFrame#controlframe0 { background: %1; }").arg(backColour(m_host, setters)));
    const char *const labels[] = {"朗读", "次", "间隔", "秒"};
    for (int i = 0; i < 4; ++i)
        m_host.label(QStringLiteral("controllabel(%1)").arg(i), QString::fromUtf8(labels[i]), setters);
    // The boxes leave room for the +/- buttons, which sit centred on the row.
    auto makeBox = [&](const char *name) {
        auto *box = new QLineEdit(QStringLiteral("1"), setters);
        box->setObjectName(QString::fromUtf8(name));
        m_host.placeControl(box);
        box->setFrame(false);
        box->setTextMargins(0, 0, 0, 0);
        box->setStyleSheet(QStringLiteral("QLineEdit { padding: 0; border: 1px solid %1; background: %2; }")
                               .arg(m_host.look(box->objectName()).colour(QStringLiteral("BorderColor")).name(), backColour(m_host, box)));
        // Digits only; Up and Down step the number as the +/- buttons do.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), box));
        box->installEventFilter(this);
        return box;
    };
    m_cishuText = makeBox("cishutext");
    m_miaoText = makeBox("miaotext");
    // Named as the learner reads them on the window (朗读 … 次, 间隔 … 秒).
    m_cishuText->setAccessibleName(QStringLiteral("朗读次数"));
    m_cishuText->setAccessibleDescription(QStringLiteral("每个单词朗读几次（1 到 16），上下键增减"));
    m_miaoText->setAccessibleName(QStringLiteral("间隔秒数"));
    m_miaoText->setAccessibleDescription(QStringLiteral("两次朗读之间停几秒（1 到 16），上下键增减"));
    for (const bool repeat : {true, false}) {
        QLineEdit *box = repeat ? m_cishuText : m_miaoText;
        connect(box, &QLineEdit::textEdited, this, [this, repeat] { setterTyped(repeat); });
        connect(box, &QLineEdit::editingFinished, this, [this, repeat] { setterLeft(repeat); });
    }
    using Step = ReadingLoop::Step;
    for (const Step step : {Step::Up, Step::Down}) {
        const int n = static_cast<int>(step);
        ButtonEx *more = m_host.button(QStringLiteral("cishubtn(%1)").arg(n));
        ButtonEx *pause = m_host.button(QStringLiteral("miaoshubtn(%1)").arg(n));
        connect(more, &ButtonEx::Click, this, [this, step] { applySetter(true, step); });
        connect(pause, &ButtonEx::Click, this, [this, step] { applySetter(false, step); });
    }
    for (const char *name : {"cishubtn(1)", "cishubtn(2)", "miaoshubtn(1)", "miaoshubtn(2)"})
        m_host.button(QString::fromUtf8(name))->raise();
}

void ReadingArea::buildStrip()
{
    // fayinframe: the current word, large.
    auto *strip = new QFrame(&m_host);
    strip->setObjectName(QStringLiteral("fayinframe"));
    m_host.placeControl(strip);
    strip->setStyleSheet(QStringLiteral("QFrame#fayinframe { background: %1; }").arg(backColour(m_host, strip)));
    // Each line reaches down to the next one, so that the 18 pt CJK glyphs keep their full line height.
    for (int i = 0; i < 3; ++i) {
        QLabel *line = m_host.label(QStringLiteral("fayintext%1").arg(i), initialStripText(i), strip);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_strip[i] = line;
    }
    m_stripAccent = new AccentLabel(m_strip[FyColumn]);
}

QString ReadingArea::stripText(int line) const { return m_stripTexts.at(line); }
bool ReadingArea::stripLineShown(int line) const { return !m_strip.at(line)->isHidden(); }

int ReadingArea::setWords(WordPages words)
{
    m_model->setWords(std::move(words));
    if (m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0, JpColumn));
        showSelectedWord();
    } else {
        for (int i = 0; i < 3; ++i)
            setStripText(i, initialStripText(i));
    }
    return m_model->rowCount();
}

void ReadingArea::blankColumn(int column)
{
    m_model->blankColumn(column);
}

int ReadingArea::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReadingArea::showSelectedWord()
{
    const int index = currentRow();
    if (index < 0)
        return;
    m_model->restoreRow(index);
    for (int line = 0; line < 3; ++line)
        setStripText(line, m_model->text(index, line), index); // lines 0 to 2 show columns jp, fy, cn
}

void ReadingArea::setStripText(int line, const QString &text, int row)
{
    // As much as fits the line; the tool tip has more.
    m_stripTexts[line] = text;
    m_strip[line]->setText(fittedText(text, m_strip[line]->font(), m_strip[line]->width()));
    m_strip[line]->setToolTip(plainToolTip(text));
    if (line == FyColumn) { // the reading with its accent, as the list shows it
        const QModelIndex cell = m_model->index(row, FyColumn);
        const QVariant type = cell.data(AccentTypeRole);
        m_stripAccent->setReading(cell.data(AccentReadingRole).toString(),
                                  type.isValid() ? std::optional<int>(type.toInt()) : std::nullopt);
    }
}

int ReadingArea::rowCount() const
{
    return m_model->rowCount();
}

ReadingList::Row ReadingArea::row(int n) const
{
    if (n < 1 || n > m_model->rowCount())
        return {};
    return {m_model->text(n - 1, SoundColumn), m_model->text(n - 1, StartColumn), m_model->text(n - 1, EndColumn),
            m_model->readProblem(n - 1)};
}

void ReadingArea::showRow(int n)
{
    if (n < 1 || n > m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(n - 1, JpColumn);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    showSelectedWord();
}

void ReadingArea::showUnderList(QWidget *panel, bool shown)
{
    if (panel->parentWidget() != m_listPanel)
        panel->setParent(m_listPanel);
    m_host.placeControl(m_list); // the list's whole place
    if (shown) {
        m_host.placeControl(panel); // inside the list's panel, at the bottom
        QRect list = m_list->geometry();
        list.setBottom(std::max(list.top() + 40, panel->geometry().top() - 6));
        m_list->setGeometry(list);
        panel->show();
        panel->raise();
    } else {
        panel->hide();
    }
    if (const QModelIndex current = m_list->currentIndex(); current.isValid())
        m_list->scrollTo(current);
}

void ReadingArea::focusList()
{
    if (m_list->isEnabled() && m_list->isVisible())
        m_list->setFocus();
}

void ReadingArea::setSetters(int cishu, int miao)
{
    m_loop->setCishu(cishu);
    m_loop->setMiao(miao);
    m_cishuText->setText(QString::number(cishu));
    m_miaoText->setText(QString::number(miao));
}

void ReadingArea::applySetter(bool repeat, ReadingLoop::Step step)
{
    QLineEdit *box = repeat ? m_cishuText : m_miaoText;
    const auto value = repeat ? m_loop->stepCishu(step, box->text()) : m_loop->stepMiao(step, box->text());
    if (value)
        box->setText(QString::number(*value));
}

void ReadingArea::setterTyped(bool repeat)
{
    // A typed number within the range takes effect at the next pause tick, as a step does.
    QLineEdit *box = repeat ? m_cishuText : m_miaoText;
    if (const auto value = ReadingLoop::typedSetting(box->text()))
        repeat ? m_loop->setCishu(*value) : m_loop->setMiao(*value);
}

void ReadingArea::setterLeft(bool repeat)
{
    // A box left empty or out of the range shows the value in use again.
    QLineEdit *box = repeat ? m_cishuText : m_miaoText;
    if (!ReadingLoop::typedSetting(box->text()))
        box->setText(QString::number(repeat ? m_loop->cishu() : m_loop->miao()));
}

QList<QWidget *> ReadingArea::tabChain() const
{
    QList<QWidget *> chain{m_list, m_checks[0], m_checks[1], m_checks[2], m_cishuText};
    chain << m_host.button(QStringLiteral("cishubtn(1)")) << m_host.button(QStringLiteral("cishubtn(2)")) << m_miaoText
          << m_host.button(QStringLiteral("miaoshubtn(1)")) << m_host.button(QStringLiteral("miaoshubtn(2)"));
    return chain;
}

void ReadingArea::replaySelected()
{
    if (currentRow() >= 0)
        m_loop->clickRow(currentRow() + 1);
}

void ReadingArea::stepSelection(int step)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int row = std::clamp(currentRow() + step, 0, rows - 1);
    const QModelIndex index = m_model->index(row, JpColumn);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    focusList();
}

void ReadingArea::toggleStripLine(int line)
{
    // The box reports the click before its value flips: 1 means it is being unchecked.
    m_strip[line]->setVisible(m_checks[line]->value() != 1);
}

bool ReadingArea::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or Space reads the selected row, as a click does; Up and Down only move the selection.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentRow() >= 0) {
            m_loop->clickRow(currentRow() + 1);
            return true;
        }
    }
    // Up and Down in a setter's box step its number within the range, from the value in use.
    if ((watched == m_cishuText || watched == m_miaoText) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const bool repeat = watched == m_cishuText;
            const auto step = key == Qt::Key_Up ? ReadingLoop::Step::Up : ReadingLoop::Step::Down;
            const auto value = repeat ? m_loop->stepCishu(step) : m_loop->stepMiao(step);
            static_cast<QLineEdit *>(watched)->setText(QString::number(value ? *value : repeat ? m_loop->cishu() : m_loop->miao()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wf
