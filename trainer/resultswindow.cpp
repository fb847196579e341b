#include "trainer/resultswindow.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainterPath>
#include <QTreeWidget>

#include "core/effects.h"
#include "ui/buttonex.h"
#include "ui/fonts.h"
#include "ui/windowhints.h"
#include "ui/skincolours.h"

namespace wf {

ResultsWindow::ResultsWindow(DataTree tree, Effects *effects, QWidget *mainWindow)
    : SkinnedPanel(QStringLiteral("score"), nullptr)
    , m_tree(std::move(tree))
    , m_effects(effects)
    , m_mainWindow(mainWindow)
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

    const QFont song105 = cjkFont(QStringLiteral("宋体"), 10.5);
    countlabel = label(QStringLiteral("countlabel"), song105);
    zdtslabel = label(QStringLiteral("zdtslabel"), song105);
    zctslabel = label(QStringLiteral("zctslabel"), song105);
    weizuolabel = label(QStringLiteral("weizuolabel"), song105);
    for (int i = 0; i < 3; ++i) {
        QLabel *digit = label(QStringLiteral("scoremag(%1)").arg(i + 1), song105);
        digit->setScaledContents(true);
        digit->hide();
        scoremag[size_t(i)] = digit;
    }

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    placeControl(ListView1);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setFont(cjkFont(QStringLiteral("宋体"), 9));
    ListView1->setHeaderLabels({QStringLiteral("题目"), QStringLiteral("正确答案"), QStringLiteral("您的答案"),
                                QStringLiteral("结果")});
    const int w = ListView1->width();
    ListView1->setColumnWidth(0, int(w / 2.5));
    ListView1->setColumnWidth(1, int(w / 3.5));
    ListView1->setColumnWidth(2, w / 6);
    ListView1->setColumnWidth(3, w / 7);

    cuocheck = checkBox(QStringLiteral("cuocheck"), QString(), false, {}, song105);
    connect(cuocheck, &QCheckBox::clicked, this, &ResultsWindow::duicuosj);

    note = label(QStringLiteral("note"), song105, QColor(192, 0, 0));
    note->hide();

    guanbibtn = button(QStringLiteral("guanbibtn"));
    connect(guanbibtn, &ButtonEx::Click, this, &ResultsWindow::closeScore);
    lishibtn = button(QStringLiteral("lishibtn"));
    connect(lishibtn, &ButtonEx::Click, this, &ResultsWindow::historyRequested);
}

void ResultsWindow::openScore(const ScoredSet &set, int right, int wrong)
{
    note->hide();
    if (m_mainWindow) {
        const QRect main = m_mainWindow->frameGeometry();
        move(main.center() - QPoint(width() / 2, height() / 2));
        ownWindow(this, m_mainWindow);
    }
    show();
    raise();
    activateWindow();
    zdtslabel->setText(QString::number(right));
    zctslabel->setText(QString::number(wrong));
    ListView1->clear();
    countlabel->setText(QString::number(set.count));
    weizuolabel->setText(QString::number(notAnswered(set.count, right, wrong)));
    QString error;
    if (m_sheet.open(set, &error))
        duicuosj();
    else
        say(error);
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);

    m_scorevalue = scoreValue(right, wrong);
    const QString digits = QString::number(m_scorevalue);
    for (int i = 0; i < digits.size() && i < 3; ++i) {
        QLabel *mag = scoremag[size_t(i)];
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

void ResultsWindow::duicuosj()
{
    ListView1->clear();
    QList<ResultRow> rows;
    QString error;
    if (!m_sheet.rows(cuocheck->isChecked(), &rows, &error)) {
        say(error);
        return;
    }
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const ResultRow &r : rows)
        items << new QTreeWidgetItem(QStringList{r.timu, r.daan, r.nin, r.shuru});
    ListView1->addTopLevelItems(items);
}

void ResultsWindow::closeScore()
{
    if (m_effects)
        m_effects->play(Effect::Clique);
    if (QString error; !m_sheet.reset(&error))
        say(error);
    weizuolabel->setText(QStringLiteral("0"));
    hide();
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    emit closed();
    for (QLabel *mag : scoremag)
        mag->hide();
}

void ResultsWindow::say(const QString &message)
{
    note->setText(message);
    note->show();
    emit problem(message);
}

void ResultsWindow::keyPressEvent(QKeyEvent *event)
{
    // The keyboard closes the window as the close button does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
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
        event->ignore();
        closeScore();
        return;
    }
    SkinnedPanel::closeEvent(event);
}

} // namespace wf
