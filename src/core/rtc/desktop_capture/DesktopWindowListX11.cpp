// The window list from the window manager's EWMH properties on the root and on each client window.
#include "rtc/desktop_capture/DesktopWindowList.h"

#include "rtc/desktop_capture/DesktopXDisplay.h"

#include "log/Logger.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Halvoren::RTC {

namespace {

// Window manager lists are short; this bounds what a broken client can make us read.
constexpr uint32_t kMaxItems = 65536;

struct Property {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply{nullptr, &std::free};
    const void* data() const { return xcb_get_property_value(reply.get()); }
    // In bytes, whatever the format.
    int bytes() const { return reply ? xcb_get_property_value_length(reply.get()) : 0; }
};

Property ReadProperty(xcb_connection_t* c, uint32_t window, uint32_t atom, uint32_t type)
{
    Property property;
    if (atom == XCB_ATOM_NONE)
        return property;
    property.reply.reset(xcb_get_property_reply(c, xcb_get_property(c, false, window, atom, type, 0, kMaxItems), nullptr));
    if (property.reply && property.reply->type == XCB_ATOM_NONE)
        property.reply.reset();
    return property;
}

// 32-bit items (windows, atoms, cardinals); other formats are not what EWMH puts there.
std::vector<uint32_t> Items32(const Property& property)
{
    if (!property.reply || property.reply->format != 32)
        return {};
    const auto* items = static_cast<const uint32_t*>(property.data());
    return std::vector<uint32_t>(items, items + property.bytes() / 4);
}

std::string Text(const Property& property)
{
    if (!property.reply || property.reply->format != 8)
        return {};
    std::string text(static_cast<const char*>(property.data()), size_t(property.bytes()));
    // Some clients end the name with a NUL.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

bool Contains(const std::vector<uint32_t>& atoms, uint32_t atom)
{
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

} // namespace

bool GetWindowList(DesktopXDisplay& display, DesktopCapturer::SourceList* windows, bool ignore_minimized,
                   bool only_zero_layer)
{
    windows->clear();
    xcb_connection_t* c = display.connection();
    const Property clientList = ReadProperty(c, display.root(), display.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!clientList.reply) {
        LOG(Logger::Warning, "DesktopCapture", "No window manager window list (_NET_CLIENT_LIST)");
        return false;
    }
    const uint32_t utf8 = display.Atom("UTF8_STRING");
    const uint32_t netWmName = display.Atom("_NET_WM_NAME");
    const uint32_t netWmPid = display.Atom("_NET_WM_PID");
    const uint32_t netWmState = display.Atom("_NET_WM_STATE");
    const uint32_t wmState = display.Atom("WM_STATE");
    const uint32_t windowType = display.Atom("_NET_WM_WINDOW_TYPE");
    const uint32_t hidden = display.Atom("_NET_WM_STATE_HIDDEN");
    const uint32_t above = display.Atom("_NET_WM_STATE_ABOVE");
    const uint32_t below = display.Atom("_NET_WM_STATE_BELOW");
    const uint32_t ordinaryTypes[] = {display.Atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                                      display.Atom("_NET_WM_WINDOW_TYPE_DIALOG"),
                                      display.Atom("_NET_WM_WINDOW_TYPE_UTILITY")};

    for (const uint32_t window : Items32(clientList)) {
        // The list may name windows that were destroyed since; they have no attributes any more.
        auto attributes = std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
        if (!attributes)
            continue;
        const std::vector<uint32_t> states = Items32(ReadProperty(c, window, netWmState, XCB_ATOM_ATOM));
        if (ignore_minimized) {
            const std::vector<uint32_t> icccm = Items32(ReadProperty(c, window, wmState, wmState));
            constexpr uint32_t kIconicState = 3;
            if (Contains(states, hidden) || (!icccm.empty() && icccm[0] == kIconicState))
                continue;
        }
        if (only_zero_layer) {
            if (Contains(states, above) || Contains(states, below))
                continue;
            const std::vector<uint32_t> types = Items32(ReadProperty(c, window, windowType, XCB_ATOM_ATOM));
            // The first type the window names is the one that counts; none means an ordinary window.
            if (!types.empty() && std::none_of(std::begin(ordinaryTypes), std::end(ordinaryTypes),
                                               [&](uint32_t type) { return type != XCB_ATOM_NONE && type == types[0]; }))
                continue;
        }
        DesktopCapturer::Source source;
        source.id = DesktopCapturer::SourceId(window);
        source.title = Text(ReadProperty(c, window, netWmName, utf8));
        if (source.title.empty())
            source.title = Text(ReadProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY));
        if (const std::vector<uint32_t> pid = Items32(ReadProperty(c, window, netWmPid, XCB_ATOM_CARDINAL)); !pid.empty())
            source.pid = pid[0];
        windows->push_back(std::move(source));
    }
    return true;
}

bool GetWindowList(DesktopCapturer::SourceList* windows, bool ignore_minimized, bool only_zero_layer)
{
    windows->clear();
    const auto display = DesktopXDisplay::Create();
    return display && GetWindowList(*display, windows, ignore_minimized, only_zero_layer);
}

} // namespace Halvoren::RTC
