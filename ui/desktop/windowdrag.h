#pragma once
#include <QPoint>

class QMouseEvent;
class QWidget;

namespace wf {

// Dragging a borderless window by its background with the left button. The move starts only once
// the pointer has moved beyond the platform's drag distance with the button held, so that a click
// (however quick) never leaves the window following the pointer. From then on the window is where
// it was at the press plus the pointer's movement since the press, at every event: the first step
// already includes the distance moved before the drag started, and nothing depends on where the
// window manager believes the pointer or the window to be (a system move would start late, from
// the pointer's position when the window manager takes over, and could start from a stale one).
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
    QPoint m_pressAt;       // global position of the press
    QPoint m_windowAtPress; // the top-level window's position at the press
};

} // namespace wf
