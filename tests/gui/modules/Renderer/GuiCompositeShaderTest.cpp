// The user interface's composite over the video: the window's offscreen QML scene, drawn by Qt Quick and
// composited by the GUI shaders (premultiplied, ONE / ONE_MINUS_SRC_ALPHA) over a known video layer into
// the test host's float image, once per surface colour space, on lavapipe with validation
// (synchronisation included); every validation message fails the test.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QQuickItem>
#include <QWindow>
#include <gtest/gtest.h>

#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/HookRecorder.h"
#include "support/gui/OffscreenRenderHost.h"
#include "support/gui/ValidatedVulkanTest.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;
using namespace Halvoren::Render;
using namespace Halvoren::Test;

namespace {

constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 2;
using Pixel = std::array<float, 4>;

// --- The reference: the target table written from the standards, independent of the shader. ---

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

Mat3 Inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    r[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    r[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    r[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return r;
}

// Linear RGB to XYZ from the primaries' and white point's chromaticities.
Mat3 RGBToXYZ(std::array<double, 8> xy)
{
    auto column = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    Mat3 p;
    for (int c = 0; c < 3; ++c) {
        const auto v = column(xy[2 * c], xy[2 * c + 1]);
        for (int r = 0; r < 3; ++r)
            p[r][c] = v[r];
    }
    const auto white = column(xy[6], xy[7]);
    const Mat3 inv = Inverse(p);
    std::array<double, 3> s{};
    for (int r = 0; r < 3; ++r)
        s[r] = inv[r][0] * white[0] + inv[r][1] * white[1] + inv[r][2] * white[2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[r][c] *= s[c];
    return p;
}

const Mat3 kBT709 = RGBToXYZ({0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290});
const Mat3 kDisplayP3 = RGBToXYZ({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290});
const Mat3 kDCIP3 = RGBToXYZ({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351});
const Mat3 kBT2020 = RGBToXYZ({0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290});

double SRGBToLinear(double v) { return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSRGB(double v) { return v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
double BT709OETF(double v) { return v < 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099; }
double HLGOETF(double v)
{
    return v <= 1.0 / 12 ? std::sqrt(3 * v) : 0.17883277 * std::log(12 * v - 0.28466892) + 0.55991073;
}
double PQInverseEOTF(double y)
{
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128, c3 = 2392.0 / 128;
    const double p = std::pow(y, m1);
    return std::pow((c1 + c2 * p) / (1 + c3 * p), m2);
}

std::array<double, 3> Expected(std::array<double, 3> srgb, uint32_t target)
{
    if (target == 0)
        return srgb;
    std::array<double, 3> linear;
    for (int c = 0; c < 3; ++c)
        linear[c] = SRGBToLinear(srgb[c]);
    auto convert = [&](const Mat3& to) {
        const Mat3 m = Multiply(Inverse(to), kBT709);
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i)
            r[i] = std::max(0.0, m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2]);
        return r;
    };
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        switch (target) {
        case 1: out[c] = BT709OETF(linear[c]); break;
        case 2: out[c] = LinearToSRGB(std::min(1.0, convert(kDisplayP3)[c])); break;
        case 3: out[c] = std::pow(std::min(1.0, convert(kDCIP3)[c]), 1 / 2.6); break;
        case 4: out[c] = convert(kBT2020)[c]; break;
        case 5: out[c] = HLGOETF(convert(kBT2020)[c] / 12); break;
        case 6: out[c] = PQInverseEOTF(convert(kBT2020)[c] * 100 / 10000); break;
        }
    }
    return out;
}

// --- The window's QML composite on the test render host, the video layer a known colour. ---

class GuiComposite : public ValidatedVulkanTest {
protected:
    // The document's scene composited over the video colour into a surface of the colour space.
    std::vector<Pixel> Draw(std::array<float, 4> video, VkColorSpaceKHR colorSpace)
    {
        OffscreenRenderHost host(device, {kWidth, kHeight}, 1, colorSpace);
        host.SetQmlReady(true);
        HookRecorder layers(host);
        layers.SetLayerFill(0, video);
        QWindow renderWindow;
        renderWindow.resize(int(kWidth), int(kHeight));
        auto control = std::make_shared<QmlVulkanRenderControl>(&renderWindow);
        auto scene = std::make_shared<VulkanQmlOffscreenRenderer>(QUrl::fromLocalFile(HALVOREN_GUI_PIXELS), control, &host);
        scene->InitQml();
        EXPECT_TRUE(WaitFor([&] { return bool(scene->GetRootItem()); }));
        // The first frame builds the pipeline, the next sizes the scene and renders it.
        for (bool first = true; scene->GetSceneRenderCount() == 0 && layers.calls.size() < 100; first = false)
            EXPECT_TRUE(host.RenderFrame(0, first));
        std::vector<Pixel> pixels = host.ReadPixels(0);
        scene.reset();
        control.reset();
        return pixels;
    }
};

} // namespace

// GuiPixels.qml, top row: opaque white, opaque mid-grey, half-transparent white, nothing. Bottom row: opaque red,
// then nothing. All premultiplied, as Qt Quick renders.
TEST_F(GuiComposite, TargetTableOverAKnownVideoLayer)
{
    const Pixel video{0.2f, 0.4f, 0.6f, 1.0f};
    const double grey = 128.0 / 255;
    const double halfAlpha = 128.0 / 255;
    const struct {
        uint32_t target;
        VkColorSpaceKHR surface;
        const char* name;
        double white; // the red channel of GUI white, as the table gives it (DCI-P3: none)
    } cases[] = {
        {0, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, "sRGB", 1.0},
        {1, VK_COLOR_SPACE_BT709_NONLINEAR_EXT, "BT.709", 1.0},
        {2, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, "Display P3", 1.0},
        {3, VK_COLOR_SPACE_DCI_P3_NONLINEAR_EXT, "DCI-P3", 0.0}, // no anchor: its white point is not D65
        {4, VK_COLOR_SPACE_BT2020_LINEAR_EXT, "BT.2020 extended linear", 1.0},
        {5, VK_COLOR_SPACE_HDR10_HLG_EXT, "BT.2100 HLG", 0.5},
        {6, VK_COLOR_SPACE_HDR10_ST2084_EXT, "BT.2100 PQ", PQInverseEOTF(0.01)},
    };
    constexpr double kTolerance = 2.0 / 255;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Pixel> out = Draw(video, c.surface);
        ASSERT_EQ(out.size(), kWidth * kHeight);
        const auto white = Expected({1, 1, 1}, c.target);
        const auto midGrey = Expected({grey, grey, grey}, c.target);
        const auto red = Expected({1, 0, 0}, c.target);
        if (c.target != 3) {
            EXPECT_NEAR(white[0], c.white, 1e-6); // the reference agrees with the table's anchors
        }
        for (int ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_NEAR(out[0][ch], white[ch], kTolerance);
            EXPECT_NEAR(out[1][ch], midGrey[ch], kTolerance);
            // Half-transparent white: converted as white (straight colour), then over the video.
            EXPECT_NEAR(out[2][ch], white[ch] * halfAlpha + video[ch] * (1 - halfAlpha), kTolerance);
            EXPECT_NEAR(out[3][ch], video[ch], kTolerance);
            // Upright: the image's bottom-left pixel lands bottom-left.
            EXPECT_NEAR(out[kWidth][ch], red[ch], kTolerance);
            EXPECT_NEAR(out[kWidth + 1][ch], video[ch], kTolerance);
        }
        EXPECT_NEAR(out[0][3], 1.0, kTolerance);
        EXPECT_NEAR(out[2][3], 1.0, kTolerance);
    }
}
