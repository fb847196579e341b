#include "trainer/mirror.h"

#include <QCloseEvent>
#include <QTimer>

#include "ui/desktop/windowhints.h"

namespace wf {

Mirror::Mirror(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_main(mainWindow)
    , m_timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("mirror"));
    setWindowTitle(QStringLiteral("Wordfern"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Never seen: one pixel, undecorated, with an empty shape (see showEvent) and fully transparent
    // where a compositor honours opacity. A place far off the screens would not do: window
    // managers move such a window back into view.
    setFixedSize(1, 1);
    setWindowOpacity(0.0);
    m_timer1->setInterval(1);
    connect(m_timer1, &QTimer::timeout, this, &Mirror::tick);
}

bool Mirror::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_main && m_main->isVisible()
        && !(m_main->windowState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
        returnFocusTo(m_main);
    return QWidget::event(event);
}

void Mirror::showEvent(QShowEvent *event)
{
    makeInvisible(this);
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        m_timer1->start();
    }
}

void Mirror::tick()
{
    if (!m_main)
        return;
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized) {
        // Hidden first, then marked minimised: minimising a shown window maps it iconic, and a
        // window manager could still be iconifying it when it is restored (it would stay away).
        if (m_main->isVisible()) {
            m_main->hide();
            m_main->setWindowState(m_main->windowState() | Qt::WindowMinimized);
        }
    } else if (!(state & Qt::WindowMaximized)) {
        m_main->showNormal();
        m_main->raise();
        m_main->activateWindow();
        m_timer1->stop();
    }
}

void Mirror::closeEvent(QCloseEvent *event)
{
    event->accept();
    m_timer1->stop();
    emit closed();
}

} // namespace wf
