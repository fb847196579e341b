#include "ui/desktop/windowdrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace wf {

bool WindowDrag::press(QWidget *window, const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_state = Pressed;
    m_pressAt = event->globalPosition().toPoint();
    // Where the window is, from the event itself (the pointer on the screen and in the window come
    // from one report of the window system): pos() may still be the place asked for before the
    // window manager placed the window, and a drag from there would jump.
    m_windowAtPress = m_pressAt - window->mapTo(window->window(), event->position().toPoint());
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
    const QPoint moved = event->globalPosition().toPoint() - m_pressAt;
    if (m_state == Pressed) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return true;
        m_state = Following;
    }
    window->window()->move(m_windowAtPress + moved);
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
