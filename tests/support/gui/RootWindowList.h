#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace Halvoren::Test {

// A list of windows the window manager keeps on the root window (_NET_CLIENT_LIST in the order the
// clients came, _NET_CLIENT_LIST_STACKING bottom to top), asked on a connection of the test's own;
// empty without a window manager.
inline std::vector<uint32_t> RootWindowList(const char* property)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(property)), property), nullptr);
    auto* reply = atom ? xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096),
                                                nullptr)
                       : nullptr;
    std::vector<uint32_t> windows;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        windows.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    free(atom);
    xcb_disconnect(c);
    return windows;
}

} // namespace Halvoren::Test
