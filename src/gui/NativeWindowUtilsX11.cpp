// The window-system half of NativeWindowUtils: xcb on the application's own X11 connection.
#include "NativeWindowUtils.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <vector>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace NativeWindowUtils {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Null off X11 (offscreen, Wayland): every caller then gives its fallback.
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The values of a 32-bit list property (atoms, windows, cardinals); empty when absent.
std::vector<uint32_t> ListProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool Contains(const std::vector<uint32_t>& list, uint32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsViewable(xcb_connection_t* c, xcb_window_t window, bool* overrideRedirect = nullptr)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (overrideRedirect)
        *overrideRedirect = attributes && attributes->override_redirect;
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A window kept above the rest, or one that is not an ordinary application window, does not hide
// what lies beneath it from the user's point of view.
bool IsOrdinaryWindow(xcb_connection_t* c, xcb_window_t window)
{
    const auto state = ListProperty(c, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    if (Contains(state, Atom(c, "_NET_WM_STATE_ABOVE")) || Contains(state, Atom(c, "_NET_WM_STATE_HIDDEN")))
        return false;
    const auto types = ListProperty(c, window, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    return types.empty() || types.front() == Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL")
        || types.front() == Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
}

// The client whose frame a top-level child of the root is: the frame itself when it is the client.
bool FrameHoldsClient(xcb_connection_t* c, xcb_window_t frame, xcb_window_t client)
{
    if (frame == client)
        return true;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (FrameHoldsClient(c, children[i], client))
            return true;
    }
    return false;
}

} // namespace

QRect GetRectFromWindowId(quint64 window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return {};
    const auto id = static_cast<xcb_window_t>(window);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return {};
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, Root(c), 0, 0), nullptr));
    if (!origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void SetTopMostWindow(WId view)
{
    xcb_connection_t* c = Connection();
    if (!c || !view)
        return;
    const auto window = static_cast<xcb_window_t>(view);
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    if (IsViewable(c, window)) {
        // A mapped window's state belongs to the window manager: ask it.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = above;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, Root(c),
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
    } else {
        auto states = ListProperty(c, window, state, XCB_ATOM_ATOM);
        if (!Contains(states, above))
            states.push_back(above);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
            static_cast<uint32_t>(states.size()), states.data());
    }
    xcb_flush(c);
}

bool HasTopMostFlag(quint64 window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return false;
    return Contains(ListProperty(c, static_cast<xcb_window_t>(window), Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM),
        Atom(c, "_NET_WM_STATE_ABOVE"));
}

bool IsTopMostWindow(quint64 window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return false;
    const auto wanted = static_cast<xcb_window_t>(window);
    const xcb_window_t root = Root(c);
    // With a window manager its stacking list (bottom to top) holds the clients; without one the
    // root's children are the windows themselves, also bottom to top.
    auto stacking = ListProperty(c, root, Atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const bool managed = !stacking.empty();
    if (!managed) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        stacking.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        bool overrideRedirect = false;
        if (!IsViewable(c, *it, &overrideRedirect) || overrideRedirect || !IsOrdinaryWindow(c, *it))
            continue;
        return managed ? *it == wanted : FrameHoldsClient(c, *it, wanted);
    }
    return false;
}

std::vector<quint64> GetWindowList()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return {};
    const xcb_window_t root = Root(c);
    std::vector<uint32_t> windows = ListProperty(c, root, Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (windows.empty()) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    return {windows.begin(), windows.end()};
}

QString GetWindowTitle(quint64 window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return {};
    const auto id = static_cast<xcb_window_t>(window);
    auto text = [&](xcb_atom_t property, xcb_atom_t type) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, property, type, 0, 1024), nullptr));
        if (!reply || reply->format != 8)
            return QString();
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    };
    const QString name = text(Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"));
    return name.isEmpty() ? text(XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
}

QString GetWindowOwner(quint64 window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return {};
    const auto id = static_cast<xcb_window_t>(window);
    Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (wmClass && wmClass->format == 8) {
        // Instance name, NUL, class name, NUL: the class names the application.
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
        const QByteArray value(bytes, xcb_get_property_value_length(wmClass.get()));
        const QList<QByteArray> parts = value.split('\0');
        if (parts.size() >= 2 && !parts[1].isEmpty())
            return QString::fromUtf8(parts[1]);
    }
    const auto pid = ListProperty(c, id, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.empty() || pid.front() == 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.front()));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

QScreen* GetQScreen(int displayNumber)
{
    xcb_connection_t* c = Connection();
    if (!c || displayNumber <= 0)
        return nullptr;
    Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, static_cast<xcb_randr_output_t>(displayNumber), XCB_CURRENT_TIME), nullptr));
    if (!output)
        return nullptr;
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(
        xcb_randr_get_output_info_name(output.get())), xcb_randr_get_output_info_name_length(output.get()));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

bool IsCompositingActive()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return true;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void EmbedInNativeWindow(const void* parentView, WId view)
{
    xcb_connection_t* c = Connection();
    if (!c || !parentView || !view)
        return;
    const auto parent = static_cast<xcb_window_t>(*static_cast<const WId*>(parentView));
    Reply<xcb_get_geometry_reply_t> bounds(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
    if (!bounds)
        return;
    const auto window = static_cast<xcb_window_t>(view);
    xcb_reparent_window(c, window, parent, 0, 0);
    const uint32_t size[] = {bounds->width, bounds->height};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(c);
}

} // namespace NativeWindowUtils
