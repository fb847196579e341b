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
    m_windowAtPress = window->window()->pos();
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
