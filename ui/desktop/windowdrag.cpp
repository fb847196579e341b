#include "ui/desktop/windowdrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace wf {

bool WindowDrag::press(QWidget *window, const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_state = Pressed;
    m_pressAt = event->globalPosition().toPoint();
    m_offset = m_pressAt - window->window()->frameGeometry().topLeft();
    return true;
}

bool WindowDrag::move(QWidget *window, const QMouseEvent *event)
{
    if (m_state == Idle)
        return false;
    if (!(event->buttons() & Qt::LeftButton)) {
        m_state = Idle; // the release went elsewhere
        return false;
    }
    const QPoint at = event->globalPosition().toPoint();
    QWidget *top = window->window();
    if (m_state == Pressed) {
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        // The window manager moves the window as if its title bar were dragged; it takes over the
        // pointer until the button is released.
        if (top->windowHandle() && top->windowHandle()->startSystemMove()) {
            m_state = Idle;
            return true;
        }
        m_state = Following;
    }
    top->move(at - m_offset);
    return true;
}

bool WindowDrag::release(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_state == Idle)
        return false;
    m_state = Idle;
    return true;
}

} // namespace wf
