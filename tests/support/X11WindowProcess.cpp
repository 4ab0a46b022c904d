// A window of another process, for tests of what the GUI learns about other applications' windows:
//   halvoren_x11_window_process X Y W H [class=NAME] [title=TEXT] [pid] [type=NORMAL|MENU|DOCK] [above] [unmapped]
// Prints its window id in decimal once the window exists (and is mapped unless told), then waits:
// a line "raise" raises the window, end of input ends the process.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Creates the atom when the server does not know the name yet (the 0 argument), so it works even
// where no window manager has interned it. Without a reply it gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// xcb only queues requests. Waiting for this reply flushes the queue and, as the server handles a
// connection's requests in order, shows that the earlier ones are done; the focus itself is not
// used.
void Sync(xcb_connection_t* c)
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y W H [class=NAME] [pid] [type=T] [above] [unmapped]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The server paints this background itself, so the process never has to handle expose events.
    const uint32_t values[] = {0x336699};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(atoi(argv[1])), int16_t(atoi(argv[2])),
        uint16_t(atoi(argv[3])), uint16_t(atoi(argv[4])), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL, values);
    // Placed where asked (user position), without decorations, so its rectangle is known.
    const uint32_t hints[18] = {1u | 2u, uint32_t(atoi(argv[1])), uint32_t(atoi(argv[2])),
        uint32_t(atoi(argv[3])), uint32_t(atoi(argv[4]))};
    // Set before the window is mapped, because a window manager reads the hints when it places a
    // new window. Array elements without an initialiser are zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t motif[5] = {2, 0, 0, 0, 0};
    const xcb_atom_t motifAtom = Atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
    bool map = true;
    // Options start after the four numbers and are applied before the map request, so a window
    // manager finds them there from the start. Unknown words are skipped.
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("class=", 0) == 0) {
            const std::string name = arg.substr(6);
            // WM_CLASS holds the instance and the class name, each ended by a null: class=foo
            // gives the eight bytes "foo\0foo\0".
            const std::string value = name + '\0' + name + '\0';
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                uint32_t(value.size()), value.data());
        } else if (arg.rfind("title=", 0) == 0) {
            const std::string title = arg.substr(6);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8,
                uint32_t(title.size()), title.data());
        } else if (arg == "pid") {
            const uint32_t pid = uint32_t(getpid());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        } else if (arg.rfind("type=", 0) == 0) {
            // The word is appended unchecked: type=DOCK becomes _NET_WM_WINDOW_TYPE_DOCK.
            const xcb_atom_t type = Atom(c, ("_NET_WM_WINDOW_TYPE_" + arg.substr(5)).c_str());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        } else if (arg == "above") {
            const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
        } else if (arg == "unmapped") {
            map = false;
        }
    }
    if (map)
        xcb_map_window(c, window);
    // The reader uses the id over another connection, so the server must know the window before
    // the id is printed.
    Sync(c);
    std::printf("%u\n", window);
    // Standard output to a pipe is buffered in blocks; without the flush the reader would wait for
    // ever.
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "raise", 5) == 0) {
            const uint32_t stack[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, stack);
        }
        // Each line read is answered, known or not, and only after the server has handled the
        // request.
        Sync(c);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
