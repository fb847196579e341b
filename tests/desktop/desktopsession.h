#pragma once
// A private X server (Xvfb) with the openbox window manager for the tests of what only a window
// manager shows: ownership and stacking, closing by the window manager, taskbar hints, dragging.
// Nothing needs a display beforehand; both processes end with the test program, also when it
// crashes (the kernel kills them when their parent dies).
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include <xcb/xcb.h>

namespace wf::testing {

class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();

    // Starts Xvfb on a free display and openbox on it, and points DISPLAY there; false with error().
    bool start();
    QString error() const { return m_error; }
    QString display() const { return m_display; }

    // ---- what the window manager and the X server say about a window (an X window id) ----
    xcb_window_t transientFor(xcb_window_t window);
    QList<QString> netWmState(xcb_window_t window); // atom names, e.g. "_NET_WM_STATE_SKIP_TASKBAR"
    QString netWmName(xcb_window_t window);
    QList<xcb_window_t> stacking();                // _NET_CLIENT_LIST_STACKING, bottom to top
    xcb_window_t frameOf(xcb_window_t window);     // the window manager's frame around a client
    bool isViewable(xcb_window_t window);
    int shapeRectangles(xcb_window_t window);      // rectangles of the bounding shape, -1 unshaped
    QRect geometryOnScreen(xcb_window_t window);
    // Asks the window manager to close a window, as its close button or Alt+F4 does.
    void closeByWindowManager(xcb_window_t window);

    // ---- the pointer, through the X server (xdotool) ----
    bool xdotool(const QStringList &arguments);

private:
    xcb_atom_t atom(const char *name);
    QList<xcb_atom_t> atomList(xcb_window_t window, xcb_atom_t property);

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_openbox;
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    QString m_display;
    QString m_error;
};

} // namespace wf::testing
