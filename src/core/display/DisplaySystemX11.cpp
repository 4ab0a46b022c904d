// The display system behind the screen layer on Linux: identity from RandR outputs, EDID from
// the output property "EDID" (or the kernel's connector file), the ICC profile from the root
// window's _ICC_PROFILE, depth from the screen. Each query opens its own X connection, so that
// background lookups never share one with the GUI thread.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "display/EDID.h"
#include "display/HVDisplayInfo.h"
#include "display/ScreenProfileWatcher.h"
#include "log/Logger.h"

namespace Halvoren {

// The EDID the kernel read from the connector of an output's name; empty when there is none.
std::vector<unsigned char> ReadKernelEDID(const QString& outputName);

namespace {

constexpr const char* kCategory = "NSScreen";

// One X connection for the length of one query. Check IsValid before using root. xcb_connect
// returns an object even on failure, and that must be released as well, so the destructor
// disconnects unconditionally.
struct Connection {
    Connection() : connection(xcb_connect(nullptr, &screenNumber))
    {
        if (xcb_connection_has_error(connection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps to the screen that the display string selects: for screen 1 of 2 it advances once.
        // If the list ends first, rem is 0, root stays null and IsValid reports false.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.rem ? it.data : nullptr;
    }
    ~Connection() { xcb_disconnect(connection); }
    bool IsValid() const { return root && !xcb_connection_has_error(connection); }

    // Must stay declared before connection: members are initialized in this order, and xcb_connect
    // writes the number while connection is being initialized. Declared after it, the number would
    // be set back to 0.
    int screenNumber = 0;
    xcb_connection_t* connection;
    // Points into the setup data owned by the connection, so it must not be used after the
    // disconnect.
    xcb_screen_t* root = nullptr;
};

// XCB allocates replies with malloc, so they are released with free, not delete. A null reply,
// which stands for a failed request, is never passed to the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> MakeReply(T* reply)
{
    return Reply<T>(reply, &std::free);
}

// Waits for the server's answer. With onlyIfExists set, a name nobody has interned gives
// XCB_ATOM_NONE instead of a new atom, which callers take to mean that no such property can exist.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists)
{
    auto reply = MakeReply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, onlyIfExists, strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The RandR output of that name, or none.
std::optional<uint32_t> FindOutput(Connection& x, const QString& name)
{
    // The "current" request returns the configuration the server already knows, without making it
    // probe the hardware for changes, which can be slow.
    auto resources = MakeReply(xcb_randr_get_screen_resources_current_reply(
        x.connection, xcb_randr_get_screen_resources_current(x.connection, x.root->root), nullptr));
    if (!resources)
        return std::nullopt;
    // This array lies inside the resources reply, which therefore has to outlive the loop.
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        auto info = MakeReply(xcb_randr_get_output_info_reply(
            x.connection, xcb_randr_get_output_info(x.connection, outputs[i], resources->config_timestamp), nullptr));
        // An output that cannot be queried is passed over, so it does not hide a match later in
        // the list.
        if (!info)
            continue;
        // The name in the reply has no terminating zero; its length has to be given.
        const QString outputName = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                                     xcb_randr_get_output_info_name_length(info.get()));
        if (outputName == name)
            return outputs[i];
    }
    return std::nullopt;
}

// Empty when the request fails, for instance because the output ID no longer exists.
QString OutputName(Connection& x, uint32_t output)
{
    auto info = MakeReply(xcb_randr_get_output_info_reply(
        x.connection, xcb_randr_get_output_info(x.connection, output, XCB_CURRENT_TIME), nullptr));
    if (!info)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                             xcb_randr_get_output_info_name_length(info.get()));
}

std::vector<unsigned char> ReadOutputEDID(Connection& x, uint32_t output)
{
    const xcb_atom_t atom = InternAtom(x.connection, "EDID", true);
    if (atom == XCB_ATOM_NONE)
        return {};
    // The length is counted in units of 4 bytes: 256 * 4 = 1024 units allow 4096 bytes, room for
    // 32 EDID blocks of 128 bytes.
    auto reply = MakeReply(xcb_randr_get_output_property_reply(
        x.connection,
        xcb_randr_get_output_property(x.connection, output, atom, XCB_ATOM_ANY, 0, 256 * 4, false, false), nullptr));
    // A property the output does not have comes back with format 0. Format 8 means that the items
    // are single bytes.
    if (!reply || reply->format != 8)
        return {};
    const uint8_t* data = xcb_randr_get_output_property_data(reply.get());
    return std::vector<unsigned char>(data, data + xcb_randr_get_output_property_data_length(reply.get()));
}

// Holds no state between calls. The ID that DisplayID returns is the RandR output's ID, which
// belongs to the X server and not to a connection, so LookUpDisplayInfo can use it on a connection
// of its own.
class DisplaySystemX11 : public DisplaySystem {
public:
    std::optional<uint32_t> DisplayID(QScreen* screen) override
    {
        Connection x;
        if (!x.IsValid())
            return std::nullopt;
        return FindOutput(x, screen->name());
    }

    QString DisplayName(QScreen* screen) override
    {
        const QString model = screen->model();
        return model.isEmpty() ? QString() : model;
    }

    // Assumes three equal channels: depth 24 gives 8 bits, depth 30 gives 10.
    int BitsPerSample(QScreen* screen) override { return screen->depth() / 3; }

    QByteArray ICCProfileData(QScreen* screen) override
    {
        Connection x;
        if (!x.IsValid())
            return {};
        // The property's name depends on the screen's position in Qt's list, so the index has to
        // be taken from the current list at each call.
        const QByteArray name = RootWindowProfileProperty(static_cast<int>(QGuiApplication::screens().indexOf(screen)));
        const xcb_atom_t atom = InternAtom(x.connection, name.constData(), true);
        if (atom == XCB_ATOM_NONE)
            return {};
        auto reply = MakeReply(xcb_get_property_reply(
            x.connection, xcb_get_property(x.connection, false, x.root->root, atom, XCB_ATOM_ANY, 0, 1 << 20),
            nullptr));
        if (!reply || reply->format != 8)
            return {};
        // Copies the bytes, since the reply is freed on return. The request above allows 1 << 20
        // units of 4 bytes, or 4 MiB.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // Null means that the display could not be identified; a result whose edid is unset means that
    // it was found but neither source had an EDID.
    std::shared_ptr<const HVDisplayInfo> LookUpDisplayInfo(uint32_t displayID) override
    {
        Connection x;
        if (!x.IsValid()) {
            LOG(Logger::Warning, kCategory, "Display info not available: no X display");
            return nullptr;
        }
        const QString name = OutputName(x, displayID);
        if (name.isEmpty()) {
            LOG(Logger::Error, kCategory, "Display info not available");
            return nullptr;
        }
        // The X server's property comes first; the kernel's file is read only when that gives
        // nothing.
        std::vector<unsigned char> bytes = ReadOutputEDID(x, displayID);
        if (bytes.empty())
            bytes = ReadKernelEDID(name);
        auto info = std::make_shared<HVDisplayInfo>();
        if (!bytes.empty())
            info->edid = std::make_shared<EDID>(bytes.data(), bytes.size());
        return info;
    }

    // Ignores the ID, since the root window's depth applies to the whole X screen. Only a depth of
    // 30 or more counts as 10 bits: 30 / 3 = 10 passes the test, while 24 / 3 = 8 gives 0, the
    // same answer as when there is no X display.
    int ReadModeColorDepth(uint32_t) override
    {
        Connection x;
        if (!x.IsValid())
            return 0;
        LOG(Logger::Info, kCategory, "Display mode: root depth %d", int(x.root->root_depth));
        return x.root->root_depth / 3 > 9 ? 10 : 0;
    }
};

} // namespace

// The kernel names connectors "card0-DP-1" where RandR says "DP-1".
std::vector<unsigned char> ReadKernelEDID(const QString& outputName)
{
    const QDir drm("/sys/class/drm");
    // For "DP-1" the pattern matches "card0-DP-1" and "card1-DP-1" but not "card0-eDP-1", because
    // the hyphen must stand right before the name. With several cards, the first connector that
    // yields bytes wins.
    for (const QString& entry : drm.entryList({"card*-" + outputName}, QDir::Dirs)) {
        std::ifstream file((drm.filePath(entry) + "/edid").toStdString(), std::ios::binary);
        // A missing or unreadable file gives no bytes and the loop goes on. The extra parentheses
        // around the first iterator keep the line from being parsed as a function declaration.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
            return bytes;
    }
    return {};
}

std::shared_ptr<DisplaySystem> CreateX11DisplaySystem()
{
    return std::make_shared<DisplaySystemX11>();
}

} // namespace Halvoren
