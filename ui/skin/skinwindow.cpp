/*
 * Gives a skinned widget the behaviour of a frameless top-level window: dragging, placing on a
 * screen and handing back the focus. The mouse events go to m_drag, which holds the state of a
 * drag between them. showAbove notes the owner in m_opener, and hideEvent later passes it to
 * returnFocusTo.
 */
#include "ui/skin/skinwindow.h"

#include <algorithm>
#include "ui/desktop/windowhints.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QHideEvent>
#include <QWindow>

namespace wf {

SkinWindow::SkinWindow(const QString &formName, QWidget *parent, Qt::WindowFlags extraFlags)
    : SkinnedWidget(formName, parent, Qt::Window | Qt::FramelessWindowHint | extraFlags)
{
}

void SkinWindow::setRoundedOutline()
{
    // The region of a rounded rectangle whose corners are quarter ellipses of 28 x 28 pixels.
    const int w = width(), h = height(), d = 28;
    // Two crossing bands cover all but the four 14 x 14 corners, which the ellipses round off. In
    // a 400 x 300 window they are 400 x 272 and 372 x 300.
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

void SkinWindow::placeOnScreen(std::optional<QPoint> topLeft)
{
    if (topLeft) {
        const QRect wanted(*topLeft, size());
        const qint64 area = qint64(wanted.width()) * wanted.height();
        for (const QScreen *screen : QGuiApplication::screens()) {
            const QRect shown = screen->availableGeometry().intersected(wanted);
            // Of a 400 x 300 window, a visible part of 200 x 150 is just enough. The first screen
            // in the list that passes is taken.
            if (!shown.isEmpty() && qint64(shown.width()) * shown.height() * 4 >= area) {
                // Wholly onto that screen: a window cut by its edge hides its buttons. One larger
                // than the screen keeps its top left corner on it.
                const QRect room = screen->availableGeometry();
                const auto onScreen = [](int at, int length, int first, int last) {
                    // QRect's right() is left + width - 1, hence the + 1: on a screen from 0 to
                    // 1919, a window 400 wide starts at 1520 at the latest.
                    const int latest = last + 1 - length;
                    return latest >= first ? std::clamp(at, first, latest) : std::max(at, first);
                };
                move(onScreen(wanted.left(), wanted.width(), room.left(), room.right()),
                     onScreen(wanted.top(), wanted.height(), room.top(), room.bottom()));
                return;
            }
        }
    }
    centreOnScreen();
}

void SkinWindow::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void SkinWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

void SkinWindow::showEvent(QShowEvent *event)
{
    keepOffTaskbar(this);
    SkinnedWidget::showEvent(event);
}

void SkinWindow::showAbove(QWidget *owner)
{
    // The QPointer turns null if the owner is destroyed while this window is up.
    m_opener = owner;
    if (owner) {
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
        // Asking for winId() creates the native window; before that windowHandle() is null and no
        // transient parent could be set ahead of show().
        winId();
        if (QWindow *w = windowHandle())
            w->setTransientParent(owner->window()->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void SkinWindow::hideEvent(QHideEvent *event)
{
    SkinnedWidget::hideEvent(event);
    if (!event->spontaneous())
        returnFocusTo(m_opener);
}

} // namespace wf
