#include "course/skinwindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace wf {

SkinWindow::SkinWindow(const QString &formName, const QSize &size, QWidget *parent, Qt::WindowFlags extraFlags)
    : SkinnedWidget(formName, size, parent, Qt::Window | Qt::FramelessWindowHint | extraFlags)
{
}

void SkinWindow::setRoundedOutline()
{
    // The region of a rounded rectangle whose corners are quarter ellipses of 28 x 28 pixels.
    const int w = width(), h = height(), d = 28;
    QRegion outline(0, d / 2, w, h - d);
    outline += QRegion(d / 2, 0, w - d, h);
    outline += QRegion(0, 0, d, d, QRegion::Ellipse);
    outline += QRegion(w - d, 0, d, d, QRegion::Ellipse);
    outline += QRegion(0, h - d, d, d, QRegion::Ellipse);
    outline += QRegion(w - d, h - d, d, d, QRegion::Ellipse);
    setMask(outline);
}

void SkinWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void SkinWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the window as if its title bar were dragged; where it cannot, the
    // window follows the pointer itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

} // namespace wf
