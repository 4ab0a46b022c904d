// The X11 window utilities on real windows of another process, with openbox managing the screen,
// and the HDR10 metadata packing.
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include "NativeWindowUtils.h"
#include "support/WaitFor.h"
#include "support/gui/OtherProcessWindow.h"

using Halvoren::Test::Managed;
using Halvoren::Test::OtherProcessWindow;
using Halvoren::Test::WaitFor;

namespace {

// Checks the window queries against windows opened by a helper program and against QWindows of
// this process, then checks byte packing that needs no window at all. What the window manager does
// arrives asynchronously, so most expectations on stacking, position and flags sit inside WaitFor,
// which repeats the query until it holds. Where a test needs a settled starting state, it waits
// for that before opening the next window. Stacking() is evaluated for the failure text of the
// front-most test and reads the same screen through its own connection.
const QString kWindowProgram = QStringLiteral(HALVOREN_X11_WINDOW_PROCESS);

// What the window manager stacks, bottom to top, and what it has focused, for a failure to show why a
// window is not in front: each client's map state and its state and type atoms by name.
std::string Stacking()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The 0 asks the server to create the atom if it does not exist yet, so a name resolves unless
    // the request itself fails. Replies are malloc'ed by xcb and belong to the caller, hence the
    // free in each of these helpers.
    const auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    // Reads a property of 32-bit items, up to 1024 of them. A property that is not set comes back
    // with format 0 and gives an empty list, so callers need no separate check. The length is in
    // bytes: three window ids are 12 bytes, and 12 / 4 gives 3 values.
    const auto list = [&](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            // The data points into the reply, so it has to be copied before the reply is freed.
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    };
    const auto name = [&](xcb_atom_t value) {
        auto* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, value), nullptr);
        // The name in the reply has no terminating zero; its length must be passed along.
        std::string text = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : "?";
        free(reply);
        return text;
    };
    std::ostringstream out;
    out << "stacking, bottom to top:";
    for (const uint32_t window : list(root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW)) {
        // A client can close between the reading of the list and this request. The reply is then
        // null and the window is printed as gone, with no atoms after it.
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        out << "\n  " << window << (attributes ? attributes->map_state == XCB_MAP_STATE_VIEWABLE ? " viewable" : " not viewable" : " gone");
        free(attributes);
        for (const uint32_t value : list(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM))
            out << ' ' << name(value);
        for (const uint32_t value : list(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM))
            out << ' ' << name(value);
    }
    const auto active = list(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // 0 stands for no active window, also when the property is missing.
    out << "\nactive: " << (active.empty() ? 0u : active.front());
    xcb_disconnect(c);
    return out.str();
}

} // namespace

TEST(NativeWindowUtils, RectangleOfAnotherProcesssWindow)
{
    OtherProcessWindow window(kWindowProgram, {u"120"_qs, u"80"_qs, u"300"_qs, u"200"_qs});
    ASSERT_NE(window.Id(), 0u);
    // Polled, because the window manager may still be mapping and placing the window when its id
    // is already known. The failure text queries again and so shows where the window ended up.
    EXPECT_TRUE(WaitFor([&] { return NativeWindowUtils::GetRectFromWindowId(window.Id()) == QRect(120, 80, 300, 200); }))
        << NativeWindowUtils::GetRectFromWindowId(window.Id()).x() << ","
        << NativeWindowUtils::GetRectFromWindowId(window.Id()).y();
}

TEST(NativeWindowUtils, NoSuchWindowGivesTheFallbacks)
{
    // Fits the 29 bits of an X resource id, so it is a well-formed id that simply names no window.
    const quint64 missing = 0x7ffffff;
    EXPECT_EQ(NativeWindowUtils::GetRectFromWindowId(missing), QRect());
    EXPECT_FALSE(NativeWindowUtils::IsTopMostWindow(missing));
    EXPECT_TRUE(NativeWindowUtils::GetWindowOwner(missing).isEmpty());
    EXPECT_FALSE(NativeWindowUtils::HasTopMostFlag(missing));
}

// A window B opened after A lies over it; whether A still counts as the front-most ordinary window
// depends on what B is.
TEST(NativeWindowUtils, FrontMostOrdinaryWindow)
{
    // Only another ordinary, mapped window takes the front place from the first one. The other
    // rows change one property of the second window each and must leave the first in front, even
    // where the second is drawn above it.
    const struct {
        const char* name;
        QStringList second;
        bool firstInFront;
    } cases[] = {
        {"ordinary window over it", {}, false},
        {"window kept above", {u"above"_qs}, true},
        {"menu", {u"type=MENU"_qs}, true},
        {"dock", {u"type=DOCK"_qs}, true},
        {"unmapped window", {u"unmapped"_qs}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row opens its own pair. The first spans 10 to 210 by 10 to 160 and the second 50 to
        // 250 by 50 to 200, so they overlap by 160 by 110 pixels.
        OtherProcessWindow first(kWindowProgram, {u"10"_qs, u"10"_qs, u"200"_qs, u"150"_qs});
        ASSERT_NE(first.Id(), 0u);
        ASSERT_TRUE(WaitFor([&] { return Managed(first.Id()); }));
        // The first window has to count as front-most while alone; otherwise a later false could
        // not be put down to the second window.
        ASSERT_TRUE(WaitFor([&] { return NativeWindowUtils::IsTopMostWindow(first.Id()); }))
            << "first " << first.Id() << ", " << Stacking();
        OtherProcessWindow second(kWindowProgram, QStringList{u"50"_qs, u"50"_qs, u"200"_qs, u"150"_qs} + c.second);
        ASSERT_NE(second.Id(), 0u);
        // Settled once the window manager stacks the newcomer (or, unmapped, ignores it).
        if (c.second != QStringList{u"unmapped"_qs}) {
            ASSERT_TRUE(WaitFor([&] { return Managed(second.Id()); }));
        }
        // Without the wait for the second window above, the rows expecting true would pass on the
        // state from before it was stacked.
        EXPECT_TRUE(WaitFor([&] { return NativeWindowUtils::IsTopMostWindow(first.Id()) == c.firstInFront; }))
            << "first " << first.Id() << ", second " << second.Id() << ", " << Stacking();
        // The answers are opposite in every row: a window kept above, a menu, a dock or an
        // unmapped window does not count as front-most itself, although the first does not give
        // way to it.
        EXPECT_EQ(NativeWindowUtils::IsTopMostWindow(second.Id()), !c.firstInFront);
    }
}

TEST(NativeWindowUtils, OwnerByClassElseByProcess)
{
    // The first row passes both a class and a process id, which shows that the class wins. The
    // last passes neither and must give an empty name rather than a guess.
    const struct {
        const char* name;
        QStringList arguments;
        QString owner; // empty: the helper's process name
    } cases[] = {
        {"class names the application", {u"class=Editor"_qs, u"pid"_qs}, u"Editor"_qs},
        {"process of the window", {u"pid"_qs}, {}},
        {"neither", {}, u""_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OtherProcessWindow window(kWindowProgram, QStringList{u"0"_qs, u"0"_qs, u"50"_qs, u"50"_qs} + c.arguments);
        ASSERT_NE(window.Id(), 0u);
        // The test is for null, not for empty: {} makes a null QString and selects the process
        // name, while u""_qs is empty but not null and so stays the expected answer.
        const QString expected = c.owner.isNull() ? u"halvoren_x11_wi"_qs : c.owner; // comm keeps 15 bytes
        EXPECT_EQ(NativeWindowUtils::GetWindowOwner(window.Id()).toStdString(), expected.toStdString());
    }
}

TEST(NativeWindowUtils, TopMostFlagOnOurWindow)
{
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "mapped, asked of the window manager" : "preset before mapping");
        QWindow window;
        window.resize(200, 100);
        // Creates the native window without mapping it, so winId() is usable in both rounds and
        // the second can set the flag before show().
        window.create();
        if (shownFirst) {
            window.show();
            ASSERT_TRUE(WaitFor([&] { return window.isExposed(); }));
        }
        NativeWindowUtils::SetTopMostWindow(window.winId());
        if (!shownFirst)
            window.show();
        // Polled for both routes, since a request to the window manager takes effect only after it
        // has been handled.
        EXPECT_TRUE(WaitFor([&] { return NativeWindowUtils::HasTopMostFlag(window.winId()); }));
    }
}

TEST(NativeWindowUtils, FloatingSetUpNeedsANativeWindow)
{
    QWindow window;
    // Set up before the native window exists: not valid yet, but remembered, because create()
    // alone makes it valid below without a second call.
    NativeWindowUtils::SetUpFloatingNativeWindow(&window);
    EXPECT_FALSE(NativeWindowUtils::IsFloatingWindowSetupValid(&window));
    window.create();
    EXPECT_TRUE(NativeWindowUtils::IsFloatingWindowSetupValid(&window));
    // Staying on top is part of what makes the set-up valid, so clearing that one flag is enough
    // to lose it.
    window.setFlags(window.flags() & ~Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(NativeWindowUtils::IsFloatingWindowSetupValid(&window));
    EXPECT_FALSE(NativeWindowUtils::IsFloatingWindowSetupValid(nullptr));
}

TEST(NativeWindowUtils, NoExtendedDynamicRangeOnX11)
{
    QWindow window;
    window.create();
    EXPECT_FALSE(NativeWindowUtils::SupportsEDR(window.winId()));
    EXPECT_FALSE(NativeWindowUtils::SupportsEDRReferenceRendering(window.winId()));
    // A maximum of 1.0 is ordinary white, meaning no headroom for brighter values.
    EXPECT_EQ(NativeWindowUtils::GetEDRPotentialMaximum(window.winId()), 1.0);
    EXPECT_EQ(NativeWindowUtils::GetEDRCurrentMaximum(window.winId()), 1.0);
}

TEST(NativeWindowUtils, CursorShapesOutsideTheTableLeaveTheCursor)
{
    // The rows build on each other and must keep their order: an unsupported shape shows the one
    // set before it, so the I-beam still reads as the pointing hand and the wait cursor as the
    // closed hand.
    const struct {
        Qt::CursorShape shape;
        Qt::CursorShape after;
    } cases[] = {
        {Qt::PointingHandCursor, Qt::PointingHandCursor},
        {Qt::IBeamCursor, Qt::PointingHandCursor},
        {Qt::ClosedHandCursor, Qt::ClosedHandCursor},
        {Qt::WaitCursor, Qt::ClosedHandCursor},
        {Qt::ArrowCursor, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        NativeWindowUtils::SetCursor(c.shape);
        // Fatal on failure, as the next line dereferences the pointer.
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.after) << int(c.shape);
    }
    // Override cursors form a stack shared by the whole application; it is emptied here so that no
    // later test starts with one.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

TEST(NativeWindowUtils, HDR10MetadataPacking)
{
    // BT.2020 primaries, D65, mastered at 1000 and 0.05 cd/m2.
    VkHdrMetadataEXT metadata{};
    metadata.displayPrimaryRed = {0.708f, 0.292f};
    metadata.displayPrimaryGreen = {0.170f, 0.797f};
    metadata.displayPrimaryBlue = {0.131f, 0.046f};
    metadata.whitePoint = {0.3127f, 0.3290f};
    metadata.maxLuminance = 1000.0f;
    metadata.minLuminance = 0.05f;
    metadata.maxContentLightLevel = 1000.0f;
    metadata.maxFrameAverageLightLevel = 400.0f;
    // Big-endian, with the primaries in the order green, blue, red, unlike the fields above.
    // Chromaticities count in steps of 0.00002: 0.170 * 50000 = 8500 = 0x2134. Luminances count in
    // steps of 0.0001 in 32 bits: 1000 * 10000 = 10000000 and 0.05 * 10000 = 500.
    const NativeWindowUtils::HDR10DisplayInfo expected{
        0x21, 0x34, 0x9B, 0xAA, // G 8500, 39850
        0x19, 0x96, 0x08, 0xFC, // B 6550, 2300
        0x8A, 0x48, 0x39, 0x08, // R 35400, 14600
        0x3D, 0x13, 0x40, 0x42, // white 15635, 16450
        0x00, 0x98, 0x96, 0x80, // 10000000
        0x00, 0x00, 0x01, 0xF4, // 500
    };
    EXPECT_EQ(NativeWindowUtils::PackHDR10DisplayInfo(metadata), expected);
    // Two big-endian 16-bit values in whole units, content light level first: 1000 = 0x03E8, 400 =
    // 0x0190.
    const NativeWindowUtils::HDR10ContentInfo content{0x03, 0xE8, 0x01, 0x90};
    EXPECT_EQ(NativeWindowUtils::PackHDR10ContentInfo(metadata), content);

    // Out-of-range values keep the low 16 bits or, for the luminances, give zero: never undefined.
    metadata.maxContentLightLevel = 65536.0f + 7.0f;
    metadata.maxLuminance = -1.0f;
    // 65543 is 0x10007; its low 16 bits are 0x0007, and the low byte comes second.
    EXPECT_EQ(NativeWindowUtils::PackHDR10ContentInfo(metadata)[1], 7);
    const auto info = NativeWindowUtils::PackHDR10DisplayInfo(metadata);
    // Four coordinate pairs of 4 bytes fill bytes 0 to 15, so the maximum luminance is bytes 16 to
    // 19.
    EXPECT_EQ((std::vector<uint8_t>(info.begin() + 16, info.begin() + 20)), (std::vector<uint8_t>{0, 0, 0, 0}));
}
