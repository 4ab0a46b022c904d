/*
 * Plays the part of another application on the X server: it creates, paints and tags windows, and
 * drives the pointer. The methods that change something on the server end in a round trip, so once
 * they return another connection can see the result. Requests sent by hand through Connection()
 * need a Sync() of their own for that. Windows that were not destroyed go when the client does, as
 * closing the connection removes them.
 */
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Halvoren::Test {

// The test's own client, separate from the capturers' connection as an application would be.
class XWindowClient {
public:
    XWindowClient() : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XWindowClient() { xcb_disconnect(c_); }

    // The colour is used directly as the background pixel, which is 0xRRGGBB on the usual 24-bit
    // visual. The server repaints it on exposure. With map false the window exists but stays
    // invisible until Map().
    xcb_window_t Window(int x, int y, int w, int h, uint32_t rgb, bool map = true)
    {
        const xcb_window_t window = xcb_generate_id(c_);
        const uint32_t values[] = {rgb};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, x, y, w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        if (map)
            xcb_map_window(c_, window);
        Sync();
        return window;
    }

    // Paints over the background at window coordinates. The server need not keep this drawing: an
    // area that is covered and exposed again may fall back to the background colour.
    void Fill(xcb_window_t window, int x, int y, int w, int h, uint32_t rgb)
    {
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, window, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t rect{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        xcb_poly_fill_rectangle(c_, window, gc, 1, &rect);
        xcb_free_gc(c_, gc);
        Sync();
    }

    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, false, strlen(name), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    // The count is in items of the given format, not in bytes: two atoms at format 32 are count 2,
    // text at format 8 is its length in bytes.
    void SetProperty(xcb_window_t window, const char* name, xcb_atom_t type, int format, const void* data, int count)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom(name), type, format, count, data);
        Sync();
    }
    // Replaces the whole list. An empty one leaves the property present without items, unlike
    // DeleteProperty().
    void SetAtoms(xcb_window_t window, const char* name, std::initializer_list<const char*> values)
    {
        std::vector<xcb_atom_t> atoms;
        for (const char* value : values)
            atoms.push_back(Atom(value));
        SetProperty(window, name, XCB_ATOM_ATOM, 32, atoms.data(), int(atoms.size()));
    }
    // Writes the list a window manager would keep on the root window; each call replaces the
    // previous one.
    void PublishClientList(const std::vector<xcb_window_t>& windows)
    {
        SetProperty(screen_->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, 32, windows.data(), int(windows.size()));
    }

    void DeleteProperty(xcb_window_t window, const char* name)
    {
        xcb_delete_property(c_, window, Atom(name));
        Sync();
    }
    xcb_window_t Root() const { return screen_->root; }
    xcb_connection_t* Connection() const { return c_; }

    void Unmap(xcb_window_t window) { xcb_unmap_window(c_, window), Sync(); }
    void Map(xcb_window_t window) { xcb_map_window(c_, window), Sync(); }
    void Destroy(xcb_window_t window) { xcb_destroy_window(c_, window), Sync(); }
    void WarpPointer(int x, int y) { xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, x, y), Sync(); }

    // The pointer and its left button as the server's input, as a mouse would move and press them.
    void MovePointerTo(int x, int y)
    {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(x), int16_t(y), 0);
        Sync();
    }
    void PressLeftButton() { xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0), Sync(); }
    void ReleaseLeftButton() { xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0), Sync(); }

    struct Rectangle {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rectangle&) const = default;
    };
    // Where a window's own area is on the screen (its frame left out); all zero when it is gone.
    Rectangle PlaceOnScreen(xcb_window_t window)
    {
        Rectangle place;
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        // The geometry's own position is relative to the parent, which may be a window manager's
        // frame. A window at 4,30 inside a frame at 100,100 has its origin translated to 104,130.
        auto* origin = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, screen_->root, 0, 0),
                                                       nullptr);
        // Either reply is null if the window went away before its request was handled; free()
        // accepts null.
        if (geometry && origin)
            place = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
        std::free(geometry);
        std::free(origin);
        return place;
    }

    // A round trip: everything sent before has been carried out by the server.
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    // Points into the connection's setup data: never freed here, and valid only while c_ is open.
    xcb_screen_t* screen_;
};

} // namespace Halvoren::Test
