// Runs under Xvfb: real QScreens, a fake display system for the cache state machine, and the
// X11 system itself for identity and the root window's ICC profile.
#include <atomic>
#include <cstring>

#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWindow>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <xcb/xcb.h>

#include "colour/ICCProfile.h"
#include "display/DisplayPropertiesObserver.h"
#include "display/EDID.h"
#include "display/HVDisplayInfo.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace {

// A display system whose lookups wait until the test lets them finish. The counters are atomics
// read by the test thread; everything else is set before lookups start.
class FakeDisplaySystem : public DisplaySystem {
public:
    // No value here plays a screen that the display system cannot identify.
    std::optional<uint32_t> id = 7;
    int bitsPerSample = 8;
    QByteArray icc;
    std::shared_ptr<const HVDisplayInfo> info;
    std::atomic<int> infoLookups{0};
    std::atomic<int> modeLookups{0};
    // Each finished lookup takes one permit. Tests that do not care about the timing put in ten
    // beforehand.
    QSemaphore release;

    std::optional<uint32_t> DisplayID(QScreen*) override { return id; }
    QString DisplayName(QScreen*) override { return "Fake"; }
    int BitsPerSample(QScreen*) override { return bitsPerSample; }
    QByteArray ICCProfileData(QScreen*) override { return icc; }
    std::shared_ptr<const HVDisplayInfo> LookUpDisplayInfo(uint32_t) override
    {
        // Counted before the wait, so a test can tell that a lookup has started while it is still
        // held back.
        ++infoLookups;
        release.acquire();
        return info;
    }
    int ReadModeColorDepth(uint32_t) override
    {
        ++modeLookups;
        release.acquire();
        // 0 means the mode tells no depth, which leaves the decision to the other sources.
        return 0;
    }
};

// Builds a 128-byte EDID base block with just the version (1.4), the video input byte and the
// colour coordinates filled in. In the input byte bit 7 means digital and bits 6 to 4 give the
// depth: 0x95 is 6 bits, 0xA5 is 8 and 0xB5 is 10.
std::vector<unsigned char> EdidBlock(unsigned char input)
{
    std::vector<unsigned char> block(128, 0);
    block[18] = 1;
    block[19] = 4;
    block[20] = input;
    // sRGB primaries as ten-bit fractions of 1024.
    const unsigned values[8] = {655, 338, 307, 614, 154, 61, 320, 337};
    // EDID keeps the upper eight bits of each coordinate in bytes 27 to 34 and packs the lower
    // two, four values to a byte, into bytes 25 and 26. Red x is 655: 163 goes to byte 27 and the
    // remaining 3 to the top two bits of byte 25. Blue y is 61: 15 goes to byte 32 and the
    // remaining 1 is shifted by 4 into byte 26.
    for (int i = 0; i < 8; ++i) {
        block[27 + i] = static_cast<unsigned char>(values[i] >> 2);
        block[i < 4 ? 25 : 26] |= static_cast<unsigned char>((values[i] & 3) << (6 - 2 * (i % 4)));
    }
    return block;
}

std::shared_ptr<const HVDisplayInfo> InfoWithEdid(unsigned char input)
{
    auto info = std::make_shared<HVDisplayInfo>();
    const std::vector<unsigned char> block = EdidBlock(input);
    info->edid = std::make_shared<EDID>(block.data(), block.size());
    return info;
}

QByteArray SRGBProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // Without a buffer Little CMS only reports the size needed, and the second call then writes
    // into a buffer of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(static_cast<int>(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Replaces a property of the root window, as colour managers do, over a connection of the test's own.
void SetRootWindowProperty(const char* name, const QByteArray& value)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The "false" lets the server create an atom that does not exist yet, as no other client may
    // have used the name.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, strlen(name), name), nullptr);
    ASSERT_TRUE(atom);
    // Format 8 makes the length a count of bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root->root, atom->atom, XCB_ATOM_CARDINAL, 8,
                        value.size(), value.constData());
    free(atom);
    // A round trip: once the reply is here, the server has processed the property change.
    // Disconnecting straight away could lose a request that is still buffered, and successive
    // calls could not rely on their order.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

class DisplayProperties : public testing::Test {
protected:
    // The cache belongs to the display and not to the HVScreen object, so a temporary one can
    // clear what an earlier test has left. The fake has to be set before that, as it supplies the
    // ID.
    void SetUp() override
    {
        fake = std::make_shared<FakeDisplaySystem>();
        HVScreen::SetDisplaySystem(fake);
        screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        HVScreen(screen).InvalidatePropertyCache();
    }

    // The order matters. The permits free every lookup still waiting, the pool is then drained,
    // and the event loop delivers results posted to this thread. Only after that is the cache
    // cleared, or a late result would fill it again for the next test. The fake is taken out last.
    void TearDown() override
    {
        fake->release.release(100);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        HVScreen(screen).InvalidatePropertyCache();
        HVScreen::SetDisplaySystem(nullptr);
    }

    std::shared_ptr<FakeDisplaySystem> fake;
    QScreen* screen = nullptr;
};

} // namespace

TEST(DisplayColorDepth, DecisionTable)
{
    // The columns are the EDID, mode and profiler depths, bits per sample and EDR headroom. A
    // usable EDID depth goes before the others, so {8, 10, 10} gives 8, but 6 bits do not count
    // and {6, 10, 0} gives 10. Where that leaves 8, more than 8 bits per sample or a headroom of
    // 2.5 raises it to 10. With no source at all the answer is 8.
    const struct {
        ColorDepthSources sources;
        int depth;
    } cases[] = {
        {{10, 0, 0, 8, 1.0}, 10}, {{0, 0, 0, 8, 1.0}, 8},   {{0, 10, 0, 8, 1.0}, 10}, {{0, 0, 10, 8, 1.0}, 10},
        {{12, 10, 0, 8, 1.0}, 12}, {{8, 10, 10, 8, 1.0}, 8}, {{6, 0, 0, 8, 1.0}, 8},  {{6, 10, 0, 8, 1.0}, 10},
        {{8, 0, 0, 10, 1.0}, 10}, {{8, 0, 0, 9, 1.0}, 10},  {{8, 0, 0, 8, 2.5}, 10},  {{0, 0, 0, 0, 1.0}, 8},
    };
    for (const auto& c : cases) {
        const ColorDepthSources& s = c.sources;
        EXPECT_EQ(DecideColorDepth(s), c.depth)
            << s.edidDepth << " " << s.modeDepth << " " << s.profilerDepth << " " << s.bitsPerSample << " "
            << s.edrHeadroom;
    }
}

TEST_F(DisplayProperties, ColorDepthIsLookedUpOnceAndCached)
{
    fake->info = InfoWithEdid(0xB5); // digital, 10 bits
    HVScreen display(screen);

    // The display information first: a depth request meanwhile is dropped.
    EXPECT_EQ(display.DisplayInfo(), nullptr);
    // The read above returned null and started the lookup, which now hangs in the semaphore.
    ASSERT_TRUE(WaitFor([&] { return fake->infoLookups == 1; }));
    bool called = false;
    // Dropped means that the completion is never called, not even later; the check of "called"
    // further down confirms it.
    display.ColorDepthWithCompletion([&](int) { called = true; });
    EXPECT_EQ(fake->modeLookups, 0);
    fake->release.release();
    ASSERT_TRUE(WaitFor([&] { return display.DisplayInfo() != nullptr; }));
    EXPECT_FALSE(display.IsFetchingDisplayInfo());

    // Both reads return 0 while the depth is unknown, and together they may start one lookup only.
    // The mode lookup count of 1 below shows this.
    EXPECT_EQ(display.ColorDepth(), 0);
    EXPECT_EQ(display.ColorDepth(), 0);
    ASSERT_TRUE(WaitFor([&] { return fake->modeLookups >= 1; }));
    EXPECT_TRUE(display.IsFetchingColorDepth());
    fake->release.release();
    ASSERT_TRUE(WaitFor([&] { return display.ColorDepth() != 0; }));
    // The mode gave 0, so the 10 bits come from the EDID.
    EXPECT_EQ(display.ColorDepth(), 10);
    EXPECT_EQ(fake->modeLookups, 1);
    EXPECT_EQ(fake->infoLookups, 1);
    EXPECT_FALSE(called);

    // With a cached depth the completion runs before the call returns, so a local variable can be
    // checked right after it.
    int delivered = 0;
    display.ColorDepthWithCompletion([&](int depth) { delivered = depth; });
    EXPECT_EQ(delivered, 10);

    // Depths other than 8, 10 and 12 do not count as cached.
    display.SetCachedColorDepth(9);
    EXPECT_EQ(display.CachedColorDepth(), 0);
    display.SetCachedColorDepth(12);
    EXPECT_EQ(display.ColorDepth(), 12);

    // Invalidation forgets both and the next reader starts a new lookup.
    display.InvalidatePropertyCache();
    // This read returns null and is also what starts the second information lookup.
    EXPECT_EQ(display.DisplayInfo(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return fake->infoLookups == 2; }));
    fake->release.release();
    ASSERT_TRUE(WaitFor([&] { return display.DisplayInfo() != nullptr; }));
}

TEST_F(DisplayProperties, SixBitEdidFallsBackAndLookupsThatFindNothingAreCached)
{
    fake->info = InfoWithEdid(0x95); // 6 bits
    HVScreen display(screen);
    fake->release.release(10);
    // 6 bits are not used and the mode tells nothing, which leaves the default of 8.
    EXPECT_EQ(display.GetColorDepth(), 8);
    fake->bitsPerSample = 10;
    // Raising the bits per sample changes the answer without any invalidation, so GetColorDepth
    // decides anew on each call.
    EXPECT_EQ(display.GetColorDepth(), 10);

    display.InvalidatePropertyCache();
    fake->info = nullptr;
    // The outer optional tells "not called yet" from "called with null".
    std::optional<std::shared_ptr<const HVDisplayInfo>> result;
    display.DisplayInfoWithCompletion([&](std::shared_ptr<const HVDisplayInfo> info) { result = info; });
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, nullptr);
    // The cache makes the same distinction: a value that holds null means the lookup was made and
    // found nothing. Without it, every read of such a display would start another lookup.
    ASSERT_TRUE(display.CachedDisplayInfo().has_value());
    const int lookups = fake->infoLookups;
    EXPECT_EQ(display.DisplayInfo(), nullptr);
    EXPECT_EQ(fake->infoLookups, lookups);
}

TEST_F(DisplayProperties, ScreenWithoutDisplayIDCachesNothing)
{
    fake->id = std::nullopt;
    HVScreen display(screen);
    Halvoren::Test::LogTail log;
    EXPECT_EQ(display.ColorDepth(), 0);
    EXPECT_EQ(display.ColorDepth(), 0);
    // Without an ID there is no cache entry to write to, so the depth is not kept.
    display.SetCachedColorDepth(10);
    EXPECT_EQ(display.CachedColorDepth(), 0);
    EXPECT_TRUE(log.Contains("Display ID is nil"));
    EXPECT_EQ(fake->infoLookups + fake->modeLookups, 0);
    // There is neither a profile nor display information, and the coverage is then 0.
    EXPECT_EQ(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709), 0.0);
}

TEST_F(DisplayProperties, GamutCoverageFromProfileReportedGamutOrEdid)
{
    fake->release.release(10);
    // A copy, because InfoWithEdid returns a const record and the gamut has to be changed.
    auto info = std::make_shared<HVDisplayInfo>(*InfoWithEdid(0xA5));
    info->colorGamut.red = {1.5f, 0.3f}; // out of range: the reported gamut is ignored
    fake->info = info;
    HVScreen display(screen);
    // Nothing cached yet: only the profile could answer, and there is none.
    EXPECT_EQ(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709), 0.0);
    ASSERT_TRUE(WaitFor([&] { return display.DisplayInfo() != nullptr; }));

    // The EDID holds the sRGB primaries, which are those of BT.709, so the coverage is nearly
    // complete. The bound leaves room for the ten-bit rounding. BT.2020 is a much wider gamut, of
    // which the same primaries cover clearly less.
    const double fromEdid = display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709);
    EXPECT_GT(fromEdid, 0.99);
    EXPECT_LT(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT2020), 0.8);

    // The profile goes before the EDID. It is read on each call and not cached with the display
    // information, as the new bytes take effect without an invalidation.
    fake->icc = SRGBProfile();
    const double fromProfile = ICCProfile(fake->icc.constData(), fake->icc.size())
                                   .CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709);
    EXPECT_GT(fromProfile, 0.9);
    // Exact equality is right here, since both sides run the same calculation on the same bytes.
    EXPECT_EQ(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709), fromProfile);
    // Bytes that cannot be read as a profile count as none, and the EDID value comes back.
    fake->icc = "not a profile";
    EXPECT_EQ(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709), fromEdid);
}

TEST_F(DisplayProperties, ObserverInvalidatesAndSignalsOnScreenChanges)
{
    fake->release.release(10);
    fake->info = InfoWithEdid(0xB5);
    QWindow window;
    window.resize(64, 64);
    // Creates the native window without showing it, which is enough for a window ID and a screen.
    window.create();
    DisplayPropertiesObserverImpl observer(&window);
    QSignalSpy changes(&observer, &DisplayPropertiesObserver::DisplayPropertiesChanged);
    HVScreen display(screen);
    display.SetCachedColorDepth(10);
    // The view handle is the native window ID itself, carried in a pointer. GetDisplayColorDepth
    // gets from it to the window's screen and reads the same cache that was filled through
    // "display".
    void* view = reinterpret_cast<void*>(window.winId());
    EXPECT_EQ(GetDisplayColorDepth(view), 10);

    // Emitting Qt's own signal stands in for a real mode change. The observer reacts within the
    // emit, so the count can be checked without waiting.
    Q_EMIT screen->geometryChanged(screen->geometry());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(display.CachedColorDepth(), 0);

    // A new profile of the window's screen on the root window; another screen's profile and another
    // property of the root window are no change of this screen.
    ASSERT_EQ(QGuiApplication::screens().indexOf(screen), 0);
    // Filled again, as the geometry change has emptied it and the next clearing could not be seen
    // otherwise.
    display.SetCachedColorDepth(10);
    // The two properties that must be ignored are set first, so their events come before the one
    // that counts. Had either been taken for a change, the total below would exceed 2.
    SetRootWindowProperty("_ICC_PROFILE_1", SRGBProfile());
    SetRootWindowProperty("_HALVOREN_TEST_UNRELATED", "x");
    SetRootWindowProperty("_ICC_PROFILE", SRGBProfile());
    ASSERT_TRUE(changes.wait(5000));
    // wait() returns at the first signal, and this gives a surplus one time to arrive.
    QTest::qWait(200);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(display.CachedColorDepth(), 0);

    // An observer without a window must survive construction and destruction.
    DisplayPropertiesObserverImpl none(nullptr);
    EXPECT_EQ(GetDisplayColorDepth(nullptr), 0);
    EXPECT_EQ(ComputeDisplayColorSpaceOverlap(nullptr, ColorSpacePrimaries::BT709), 0.0);
}

TEST(DisplaySystemX11, IdentityAndRootWindowProfile)
{
    // This test does not use the fixture, so no fake is in place and the calls reach the X server.
    HVScreen display(QGuiApplication::primaryScreen());
    EXPECT_TRUE(display.DisplayID().has_value());

    const QByteArray profile = SRGBProfile();
    SetRootWindowProperty("_ICC_PROFILE", profile);

    EXPECT_EQ(display.ColorGamutOverlapWithPrimaries(ColorSpacePrimaries::BT709),
              ICCProfile(profile.constData(), profile.size()).CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709));

    // That call started the lookup. Xvfb reports no EDID: a record without one, or nothing.
    ASSERT_TRUE(WaitFor([&] { return display.CachedDisplayInfo().has_value(); }));
    std::optional<std::shared_ptr<const HVDisplayInfo>> result;
    display.DisplayInfoWithCompletion([&](std::shared_ptr<const HVDisplayInfo> info) { result = info; });
    // The lookup is already cached, so the completion has run by now, whether or not it had a
    // record to pass on.
    ASSERT_TRUE(result.has_value());
    if (*result) {
        // A record may carry an EDID object here, but not a valid one.
        EXPECT_FALSE((*result)->edid && (*result)->edid->IsValid());
    }
    int depth = 0;
    display.ColorDepthWithCompletion([&](int value) { depth = value; });
    ASSERT_TRUE(WaitFor([&] { return depth != 0; }));
    // With no EDID to raise it, the depth under Xvfb comes out as the default of 8.
    EXPECT_EQ(depth, 8);
    // Leaves no cached values of the real display behind for a test that runs later in the same
    // process.
    display.InvalidatePropertyCache();
}
