/*
 * Brings up a private X server and window manager as child processes, then answers questions about
 * windows over one XCB connection. Control runs through start(), which launches Xvfb, learns its
 * display number, connects, and only then launches openbox on that display. The query methods rely
 * on the connection and root window that start() stores, so they may be called only after it has
 * returned true. Each query sends its request and blocks for the reply, and most report a failed
 * request as an empty or zero value.
 */
#include "desktopsession.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <xcb/shape.h>

namespace wf::testing {

namespace {

std::unique_ptr<QProcess> childProcess()
{
    auto p = std::make_unique<QProcess>();
    // The modifier runs in the child between fork and exec, and the setting survives the exec.
    // Linux ties it to the thread that started the child, so that thread has to outlive the
    // session.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return p;
}

// Owns a reply that XCB allocated with malloc and the caller must free. A null reply, which XCB
// returns on failure, is harmless to free but must be tested before use. Keep each one a local and
// do not copy it, since every copy would free the same pointer.
template <typename Reply>
struct Freed
{
    Reply *r;
    ~Freed() { free(r); }
    Reply *operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

} // namespace

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    if (m_conn)
        xcb_disconnect(m_conn);
    // openbox goes first, while its display still exists. Either pointer is null if start() gave
    // up early.
    for (auto *p : {m_openbox.get(), m_xvfb.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(1000);
            }
        }
    }
}

bool DesktopSession::start()
{
    // Xvfb picks a free display itself and writes its number on the given descriptor (stdout here).
    m_xvfb = childProcess();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
    if (!m_xvfb->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb does not start (package xvfb): %1").arg(m_xvfb->errorString());
        return false;
    }
    QByteArray number;
    const QDeadlineTimer deadline(15000);
    // The number may arrive in pieces, so only the newline marks it complete: "9" followed by
    // "9\n" becomes display ":99". The short waits let the deadline and an early exit of Xvfb be
    // noticed.
    while (!number.contains('\n') && !deadline.hasExpired() && m_xvfb->state() == QProcess::Running) {
        m_xvfb->waitForReadyRead(200);
        number += m_xvfb->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_error = QStringLiteral("Xvfb reported no display: %1").arg(QString::fromLocal8Bit(m_xvfb->readAllStandardError()));
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // Changes this process's own environment, so children started later, such as xdotool, inherit
    // the display.
    qputenv("DISPLAY", m_display.toLatin1());

    m_conn = xcb_connect(m_display.toLatin1().constData(), nullptr);
    // xcb_connect returns a connection object even on failure, so the error state is tested rather
    // than the pointer; the destructor still releases it.
    if (xcb_connection_has_error(m_conn)) {
        m_error = QStringLiteral("cannot connect to %1").arg(m_display);
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;

    // openbox with its default configuration, whatever the user's own holds.
    m_openbox = childProcess();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
    m_openbox->setProcessEnvironment(env);
    m_openbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_openbox->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox->waitForStarted(5000)) {
        m_error = QStringLiteral("openbox does not start (package openbox): %1").arg(m_openbox->errorString());
        return false;
    }
    // The window manager is ready once it has announced itself on the root window.
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const QDeadlineTimer wmDeadline(15000);
    // Only the presence of the property counts here, not its value; an unset property reads as an
    // empty list.
    while (atomList(m_root, check).isEmpty()) {
        if (wmDeadline.hasExpired() || m_openbox->state() != QProcess::Running) {
            m_error = QStringLiteral("openbox did not take over the display");
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

xcb_atom_t DesktopSession::atom(const char *name)
{
    // The 0 asks the server to create the atom if nobody has used the name yet, so start() can
    // wait on a property before openbox has set it.
    Freed r{xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr)};
    return r ? r->atom : XCB_ATOM_NONE;
}

QList<xcb_atom_t> DesktopSession::atomList(xcb_window_t window, xcb_atom_t property)
{
    // Atoms and windows are both 32-bit values: one reader for both kinds of list.
    Freed r{xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr)};
    QList<xcb_atom_t> out;
    // A property that is not set comes back with format 0 and so yields an empty list. The value
    // length is in bytes: 8 bytes give two entries.
    if (r && r->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(r.r));
        for (int i = 0; i < xcb_get_property_value_length(r.r) / 4; ++i)
            out << data[i];
    }
    return out;
}

xcb_window_t DesktopSession::transientFor(xcb_window_t window)
{
    const QList<xcb_atom_t> v = atomList(window, XCB_ATOM_WM_TRANSIENT_FOR);
    return v.isEmpty() ? 0 : v.first();
}

QList<QString> DesktopSession::netWmState(xcb_window_t window)
{
    QList<QString> names;
    for (xcb_atom_t a : atomList(window, atom("_NET_WM_STATE"))) {
        Freed r{xcb_get_atom_name_reply(m_conn, xcb_get_atom_name(m_conn, a), nullptr)};
        if (r)
            names << QString::fromLatin1(xcb_get_atom_name_name(r.r), xcb_get_atom_name_name_length(r.r));
    }
    return names;
}

QString DesktopSession::netWmName(xcb_window_t window)
{
    // The limit counts 32-bit units, so at most 4096 bytes of title are read.
    Freed r{xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
                                   nullptr)};
    if (!r)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.r)), xcb_get_property_value_length(r.r));
}

QList<xcb_window_t> DesktopSession::stacking()
{
    return atomList(m_root, atom("_NET_CLIENT_LIST_STACKING"));
}

xcb_window_t DesktopSession::frameOf(xcb_window_t window)
{
    // The frame is the client's ancestor that is a child of the root.
    xcb_window_t w = window;
    // For a client inside a frame, the first pass climbs to the frame and the second finds the
    // root as its parent and returns the frame. A window directly under the root returns itself.
    for (int depth = 0; depth < 8; ++depth) {
        Freed r{xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr)};
        if (!r || r->parent == m_root || r->parent == XCB_WINDOW_NONE)
            return w;
        w = r->parent;
    }
    return w;
}

bool DesktopSession::isViewable(xcb_window_t window)
{
    Freed r{xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr)};
    // Viewable also requires every ancestor to be mapped, so a client in an unmapped frame does
    // not count.
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

int DesktopSession::shapeRectangles(xcb_window_t window)
{
    Freed extents{xcb_shape_query_extents_reply(m_conn, xcb_shape_query_extents(m_conn, window), nullptr)};
    // Asked first because an unshaped window would still report a default rectangle. That keeps -1
    // apart from 0, a window shaped down to nothing; a failed request also gives -1.
    if (!extents || !extents->bounding_shaped)
        return -1;
    Freed r{xcb_shape_get_rectangles_reply(m_conn, xcb_shape_get_rectangles(m_conn, window, XCB_SHAPE_SK_BOUNDING), nullptr)};
    return r ? int(r->rectangles_len) : -1;
}

QRect DesktopSession::geometryOnScreen(xcb_window_t window)
{
    Freed g{xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr)};
    // The geometry's own x and y are relative to the parent, which may be a frame, so the window's
    // origin is translated to root coordinates instead.
    Freed t{xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr)};
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

void DesktopSession::closeByWindowManager(xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager or taskbar: the user's own request
    // The message goes to the root window, where the window manager listens with these masks;
    // event.window names the one to close.
    xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // No reply is awaited that would push the request out, hence the flush. The window may still
    // be open on return, so callers have to wait for the effect.
    xcb_flush(m_conn);
}

bool DesktopSession::xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    // Blocks until xdotool ends; failing to start, exceeding ten seconds, crashing or a nonzero
    // exit code all give false.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace wf::testing
