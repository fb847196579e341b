#pragma once
#include <QPoint>

class QMouseEvent;
class QWidget;

namespace wf {

// Dragging a borderless window by its background with the left button. The move starts only once
// the pointer has moved beyond the platform's drag distance with the button held, so that a click
// (however quick) never leaves the window following the pointer. The window manager moves the
// window where it can (a system move); elsewhere the window follows the pointer itself.
class WindowDrag
{
public:
    // Feed the window's mouse events; each returns whether the event belonged to a drag.
    bool press(QWidget *window, const QMouseEvent *event);
    bool move(QWidget *window, const QMouseEvent *event);
    bool release(const QMouseEvent *event);

private:
    enum State { Idle, Pressed, Following }; // Pressed: not moved beyond the drag distance yet
    State m_state = Idle;
    QPoint m_pressAt; // global position of the press
    QPoint m_offset;  // from the window's top-left corner to the pointer
};

} // namespace wf
