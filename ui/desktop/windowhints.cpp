#include "ui/desktop/windowhints.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace wf {

namespace {

xcb_connection_t *x11Connection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

bool isMapped(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const xcb_window_t root = reply ? reply->root : XCB_WINDOW_NONE;
    free(reply);
    return root;
}

// A click on a disabled owner makes the window manager activate it; the owned window that keeps it
// disabled takes the activation over, so that the keyboard (Escape, Alt+F4) reaches that window.
class OwnerActivation : public QObject
{
public:
    OwnerActivation(QWidget *owned, QWidget *owner)
        : QObject(owned)
        , m_owned(owned)
        , m_owner(owner)
    {
        owner->installEventFilter(this);
    }
    bool watches(const QWidget *owner) const { return m_owner == owner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == m_owner && m_owned && !m_owner->isEnabled()
            && m_owned->isVisible()) {
            m_owned->raise();
            m_owned->activateWindow();
        }
        return false;
    }

private:
    QPointer<QWidget> m_owned;
    QPointer<QWidget> m_owner;
};

// Watches the program's windows for a short while after a dialog went, and turns the first
// activation of another window back to the window that opened the dialog.
class FocusReclaim : public QObject
{
public:
    explicit FocusReclaim(QWidget *opener)
        : QObject(qApp)
        , m_opener(opener->window())
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(ReclaimMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && m_opener && watched != m_opener && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow() && !QApplication::activeModalWidget()
            && !QApplication::activePopupWidget()) {
            QPointer<QWidget> opener = m_opener;
            m_opener = nullptr;
            deleteLater();
            // After the activation has been dealt with, as the window manager meant it.
            QTimer::singleShot(0, opener, [opener] { returnFocusTo(opener); });
        }
        return false;
    }

private:
    static constexpr int ReclaimMs = 1000;
    QPointer<QWidget> m_opener;
};

} // namespace

void returnFocusAfterDialog(QWidget *opener)
{
    if (!opener)
        return;
    returnFocusTo(opener);
    new FocusReclaim(opener);
}

void ownWindow(QWidget *window, QWidget *owner)
{
    if (!window || !owner)
        return;
    owner = owner->window();
    window->winId();
    owner->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
    // OwnerActivation has no meta-object of its own, so findChildren would take any QObject child
    // (a model, a timer) for one: the children are told apart by their C++ type.
    const QObjectList children = window->children();
    if (std::none_of(children.begin(), children.end(), [owner](const QObject *child) {
            const auto *w = dynamic_cast<const OwnerActivation *>(child);
            return w && w->watches(owner);
        }))
        new OwnerActivation(window, owner);
}

void keepOffTaskbar(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};

    if (isMapped(c, w)) {
        // A mapped window's state belongs to the window manager: ask it (EWMH _NET_WM_STATE message).
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = state;
        event.data.data32[0] = 1; // _NET_WM_STATE_ADD
        event.data.data32[1] = wanted[0];
        event.data.data32[2] = wanted[1];
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, rootOf(c, w),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // Before mapping the client sets the property itself; Qt adds its own states to it on mapping.
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        for (xcb_atom_t a : wanted) {
            if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    }
    xcb_flush(c);
}

void makeInvisible(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    const auto w = xcb_window_t(window->winId());
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 0, nullptr);
    xcb_flush(c);
}

void returnFocusTo(QWidget *opener)
{
    QWidget *window = opener ? opener->window() : nullptr;
    if (!window || !window->isVisible() || (window->windowState() & Qt::WindowMinimized))
        return;
    window->raise();
    window->activateWindow();
}

} // namespace wf
