#pragma once

// The program Halvoren run by a test that shares its home (so its configuration and its log folder),
// seen and driven from outside as a user's X server sees and drives it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "NativeWindowUtils.h"
#include "config/Configuration.h"
#include "support/gui/RootWindowList.h"

namespace Halvoren::Test {

inline QString ProgramLogFolder()
{
    return QString::fromStdString(Configuration::GetFileLocation()) + QStringLiteral("/Logs");
}

// The program's log lines so far.
inline QString ProgramLog()
{
    QString text;
    for (const QFileInfo& file : QDir(ProgramLogFolder()).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

inline QString WindowTitleOf(quint64 window)
{
    return NativeWindowUtils::GetWindowTitle(window);
}

// The GUI's own window inside the shell's: the innermost of the titled windows in it (Qt gives the
// shell's native child views the application's title too); 0 while there is none.
inline quint64 GuiWindowIn(quint64 shell)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<std::pair<xcb_window_t, int>> pending{{xcb_window_t(shell), 0}};
    quint64 found = 0;
    int foundDepth = 0;
    while (!pending.empty()) {
        const auto [parent, depth] = pending.back();
        pending.pop_back();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (depth + 1 > foundDepth && NativeWindowUtils::GetWindowTitle(children[i]) == QStringLiteral("Halvoren Studio")) {
                found = children[i];
                foundDepth = depth + 1;
            }
            pending.push_back({children[i], depth + 1});
        }
        free(tree);
    }
    xcb_disconnect(c);
    // The GUI's window is three views down (content, container, renderer); fewer is the shell's own.
    return foundDepth >= 4 ? found : 0;
}

inline quint64 FindWindow(const QString& title)
{
    for (quint64 window : NativeWindowUtils::GetWindowList())
        if (NativeWindowUtils::GetWindowTitle(window) == title)
            return window;
    return 0;
}

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The top-level windows the window manager took on, in the order they came.
inline std::vector<uint32_t> ManagedWindows()
{
    return RootWindowList("_NET_CLIENT_LIST");
}

// The process that made the window, as the window says (_NET_WM_PID); 0 when it does not say.
inline pid_t WindowProcess(quint64 window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        pid = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    xcb_disconnect(c);
    return pid;
}

// The shown window of that title that a process of the session (a setsid() process and what it started)
// made; 0 while there is none. Neither a title nor the order of windows tells programs apart: every
// instance's main window has the same title, and a Qt program also keeps unmapped windows of its own
// (a 1x1 one among them) that take the application's name as title. Before the window manager lists a
// window, NativeWindowUtils::GetWindowList gives the root's children, those among them; a window taken
// that way by the first of two instances left its real window to the second, which then drove the
// first's window as its own (and closed it).
inline quint64 FindSessionWindow(const QString& title, pid_t session)
{
    for (quint64 window : ManagedWindows())
        if (const pid_t owner = WindowProcess(window); owner > 0 && getsid(owner) == session
            && NativeWindowUtils::GetWindowTitle(window) == title)
            return window;
    return 0;
}

// As a window manager closes a window.
inline void CloseWindow(quint64 window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip before hanging up: a busy server that sees the connection closed before it read
    // the request drops it, and the window never hears of the close.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Closes the program's main window as a user does and waits for the program to end. A close that
// comes while the first screen is still being set up can go unanswered; a user closes again. The
// window is looked for again before every close: findWindow() gives its id, 0 while there is none.
template <typename FindWindowFunction> bool CloseProgram(QProcess& program, FindWindowFunction findWindow)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (const quint64 shown = findWindow())
            CloseWindow(shown);
        if (program.waitForFinished(5000))
            return true;
    }
    return false;
}

inline bool CloseProgram(QProcess& program, const QString& title)
{
    return CloseProgram(program, [&] { return FindWindow(title); });
}

// The window's place on the screen; empty when it is gone.
inline QRect WindowOnScreen(quint64 window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QRect area;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr);
    if (geometry && origin)
        area = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    free(geometry);
    free(origin);
    xcb_disconnect(c);
    return area;
}

// A left click at a point of the screen, through the server's input as a mouse would make it.
// The pointer goes to the point, as a user's hand takes it there, pressing nothing.
inline void MovePointerOnScreen(QPoint point)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(point.x()), int16_t(point.y()), 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

inline void ClickOnScreen(QPoint point)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(point.x()), int16_t(point.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace Halvoren::Test
