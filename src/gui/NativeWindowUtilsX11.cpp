// The window-system half of NativeWindowUtils: xcb on the application's own X11 connection.
#include "NativeWindowUtils.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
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

bool IsViewable(xcb_connection_t* c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The atoms the stacking question needs, interned once per connection (the names are sent together and
// their replies read after), since the integration window asks thirty times a second.
struct StackingAtoms {
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t hidden = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    xcb_atom_t normal = XCB_ATOM_NONE;
    xcb_atom_t dialog = XCB_ATOM_NONE;
};

StackingAtoms GetStackingAtoms(xcb_connection_t* c)
{
    static std::mutex lock;
    static xcb_connection_t* internedFor = nullptr;
    static StackingAtoms atoms;
    std::lock_guard guard(lock);
    if (internedFor == c)
        return atoms;
    const std::array names{"_NET_CLIENT_LIST_STACKING", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> values{};
    bool complete = true;
    for (size_t i = 0; i < names.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        complete = complete && reply;
    }
    const StackingAtoms result{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    // A failed reply (a broken connection) is not remembered: the next question asks again.
    if (complete) {
        atoms = result;
        internedFor = c;
    }
    return result;
}

std::vector<uint32_t> ListPropertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// A window kept above the rest, or one that is not an ordinary application window, does not hide
// what lies beneath it from the user's point of view.
bool IsOrdinaryWindow(const StackingAtoms& atoms, const std::vector<uint32_t>& state,
                      const std::vector<uint32_t>& types)
{
    if (Contains(state, atoms.above) || Contains(state, atoms.hidden))
        return false;
    return types.empty() || types.front() == atoms.normal || types.front() == atoms.dialog;
}

// The top-most window, from the top of a bottom-to-top stacking order, that a user sees as an
// application's window: viewable, not override-redirect, ordinary. The questions about a few windows
// go out together and their replies are read after, so a step costs one round trip per batch, and
// the window sought is usually in the first.
std::optional<xcb_window_t> FrontOrdinaryWindow(xcb_connection_t* c, const StackingAtoms& atoms,
                                                const std::vector<uint32_t>& stacking)
{
    constexpr size_t kBatch = 8;
    struct Questions {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t types;
    };
    for (size_t done = 0; done < stacking.size();) {
        const size_t count = std::min(kBatch, stacking.size() - done);
        std::array<Questions, kBatch> asked{};
        for (size_t i = 0; i < count; ++i) {
            const xcb_window_t window = stacking[stacking.size() - 1 - (done + i)];
            asked[i] = {xcb_get_window_attributes(c, window),
                        xcb_get_property(c, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 64),
                        xcb_get_property(c, 0, window, atoms.type, XCB_ATOM_ATOM, 0, 64)};
        }
        std::optional<xcb_window_t> found;
        // Every reply is read, the ones after the answer too, so that none is left on the connection.
        for (size_t i = 0; i < count; ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
            const std::vector<uint32_t> state = ListPropertyReply(c, asked[i].state);
            const std::vector<uint32_t> types = ListPropertyReply(c, asked[i].types);
            if (found || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
                continue;
            if (IsOrdinaryWindow(atoms, state, types))
                found = stacking[stacking.size() - 1 - (done + i)];
        }
        if (found)
            return found;
        done += count;
    }
    return std::nullopt;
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
    // Both questions go out before either reply is read: one round trip.
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto originCookie = xcb_translate_coordinates(c, id, Root(c), 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

bool StartSystemMoveResize(WId view, Qt::Edges edges)
{
    xcb_connection_t* c = Connection();
    if (!c || !view)
        return false;
    const xcb_window_t root = Root(c);
    const xcb_atom_t moveResize = Atom(c, "_NET_WM_MOVERESIZE");
    if (!Contains(ListProperty(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM), moveResize))
        return false;
    // The pointer's own place on the root: the window's place as the toolkit last heard it may lag
    // behind where the window manager put it, and the gesture would then start from a wrong point.
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (!pointer)
        return false;
    // EWMH's move-resize directions: corners and sides clockwise from the top-left, 8 a move.
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    uint32_t direction = 8; // move
    if (top)
        direction = left ? 0 : right ? 2 : 1;
    else if (bottom)
        direction = left ? 6 : right ? 4 : 5;
    else if (left)
        direction = 7;
    else if (right)
        direction = 3;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(view);
    message.type = moveResize;
    message.data.data32[0] = uint32_t(pointer->root_x);
    message.data.data32[1] = uint32_t(pointer->root_y);
    message.data.data32[2] = direction;
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // from an application
    // The window manager grabs the pointer itself: the press's grab is let go first.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

bool IsPointerGrabEndOver(const QByteArray& eventType, void* message, WId view)
{
    if (eventType != "xcb_generic_event_t" || !message || !view)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_ENTER_NOTIFY) {
        const auto* enter = static_cast<const xcb_enter_notify_event_t*>(message);
        return enter->event == xcb_window_t(view) && enter->mode == XCB_NOTIFY_MODE_UNGRAB;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    // The toolkit takes the pointer through the input extension, whose enter event is read here by
    // its wire layout (no xcb binding of the extension is at hand): the event type at byte 8, the mode
    // at 18 (2: ungrab, as in the core event) and the event window at 24.
    static const uint8_t inputOpcode = [] {
        xcb_connection_t* c = Connection();
        constexpr char kName[] = "XInputExtension";
        Reply<xcb_query_extension_reply_t> reply(
            c ? xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kName - 1, kName), nullptr) : nullptr);
        return reply && reply->present ? reply->major_opcode : uint8_t(0);
    }();
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    constexpr uint16_t kInputEnter = 7;
    if (inputOpcode == 0 || generic->extension != inputOpcode || generic->event_type != kInputEnter)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(message);
    uint32_t window = 0;
    std::memcpy(&window, bytes + 24, sizeof window);
    return bytes[18] == XCB_NOTIFY_MODE_UNGRAB && window == xcb_window_t(view);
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

void StackBelow(WId view, WId above)
{
    if (!view || !above)
        return;
    if (const quint64 frame = GetFrameWindow(above))
        StackDirectlyBelow(view, frame);
}

quint64 GetFrameWindow(WId view)
{
    xcb_connection_t* c = Connection();
    if (!c || !view)
        return 0;
    const xcb_window_t root = Root(c);
    auto window = static_cast<xcb_window_t>(view);
    for (int depth = 0; depth < 8; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        window = tree->parent;
    }
    return window;
}

void StackDirectlyBelow(WId view, quint64 sibling)
{
    xcb_connection_t* c = Connection();
    if (!c || !view || !sibling)
        return;
    const uint32_t values[] = {static_cast<uint32_t>(sibling), XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, static_cast<xcb_window_t>(view), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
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
    const StackingAtoms atoms = GetStackingAtoms(c);
    // With a window manager its stacking list (bottom to top) holds the clients; without one the
    // root's children are the windows themselves, also bottom to top.
    auto stacking = ListPropertyReply(c, xcb_get_property(c, 0, root, atoms.clientListStacking, XCB_ATOM_WINDOW, 0, 4096));
    const bool managed = !stacking.empty();
    if (!managed) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        stacking.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    const std::optional<xcb_window_t> front = FrontOrdinaryWindow(c, atoms, stacking);
    if (!front)
        return false;
    return managed ? *front == wanted : FrameHoldsClient(c, *front, wanted);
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

QWindow* EmbedInForeignWindow(QWindow& window, WId parentView)
{
    xcb_connection_t* c = Connection();
    if (!c || !parentView)
        return nullptr;
    Reply<xcb_get_geometry_reply_t> bounds(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(parentView)), nullptr));
    if (!bounds)
        return nullptr;
    // A foreign parent rather than a reparent behind Qt's back: Qt then knows the window is embedded and
    // maps its positions through the X server, so the popups and tooltips it opens appear over their items
    // instead of at the screen's corner.
    QWindow* host = QWindow::fromWinId(parentView);
    if (!host)
        return nullptr;
    window.setParent(host);
    window.setGeometry(0, 0, bounds->width, bounds->height);
    return host;
}

} // namespace NativeWindowUtils
