#include "trainer/startscreen.h"

#include <QKeyEvent>
#include "trainer/duelabel.h"
#include "ui/widgets/buttonex.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>

namespace wf {

namespace {

bool startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    if (!QFileInfo(program).isExecutable()) {
        *error = QStringLiteral("找不到迷你跟读程序 %1。").arg(QFileInfo(program).fileName());
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    *error = QStringLiteral("无法启动迷你跟读：%1").arg(process.errorString());
    return false;
}

} // namespace

StartScreen::StartScreen(const DataTree &tree, QWidget *parent)
    : SkinWindow(QStringLiteral("startfrm"), parent, Qt::Tool)
    , m_tree(tree)
    , m_launcher(startDetached)
{
    setObjectName(QStringLiteral("startfrm"));
    setWindowTitle(QStringLiteral("Wordfern"));
    connect(button(QStringLiteral("startbtn(0)")), &ButtonEx::Click, this, [this] { startChosen(0); });
    connect(button(QStringLiteral("startbtn(1)")), &ButtonEx::Click, this, [this] { startChosen(1); });
    // ✕ (and Esc) closes the screen, which ends the program.
    ButtonEx *exit = button(QStringLiteral("exitbtn"));
    exit->setAccessibleName(QStringLiteral("关闭"));
    connect(exit, &ButtonEx::Click, this, &QWidget::close);
    setTabChain({button(QStringLiteral("startbtn(0)")), button(QStringLiteral("startbtn(1)")), exit});
    m_note = label(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(look(m_note->objectName()).colour().name()));
    m_due = new DueLabel(tree, label(QStringLiteral("duelabel")));
    connect(m_due, &DueLabel::problem, m_note, &QLabel::setText);
    // Enter or Space at once starts the trainer, as the first button is the focused one.
    button(QStringLiteral("startbtn(0)"))->setFocus();
    centreOnScreen();
}

QString StartScreen::readerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pebbledrill");
}

QString StartScreen::note() const
{
    return m_note->text();
}

void StartScreen::startChosen(int index)
{
    if (index == 0) {
        emit openMain();
    } else {
        QString error;
        if (!m_launcher(readerProgram(), {QStringLiteral("--data"), m_tree.root()}, &error)) {
            m_note->setText(error);
            return; // the start screen stays, so the learner can open the trainer instead
        }
    }
    close();
}

void StartScreen::showEvent(QShowEvent *event)
{
    SkinWindow::showEvent(event);
    // A window manager need not give a new tool window the keyboard: ask for it, so that Enter and
    // Space reach the start screen's buttons without a click.
    activateWindow();
    if (!m_counted) { // counted on a worker thread once the window is up
        m_counted = true;
        m_due->refresh();
    }
}

void StartScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

void StartScreen::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}

} // namespace wf
