/*
 * Packs Vulkan HDR metadata into HDR10 bytes, sets up floating windows through Qt flags, embeds
 * windows and sets the application's override cursor. Embedding looks for the parent among this
 * process's windows first and leaves other ids to EmbedInForeignWindow. The EDR maxima are fixed
 * at 1.0, and the two Supports queries derive their false from them.
 */
#include "NativeWindowUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "log/Logger.h"

namespace NativeWindowUtils {

namespace {

// The chromaticity fields keep the low 16 bits of the 32-bit product, as the format's writers do.
void PutU16(std::uint8_t* out, float value, float scale)
{
    // High byte first: 0.25 at scale 50000 gives 12500, 0x30D4, stored as 30 D4; 1.5 gives 75000,
    // 0x124F8, stored as 24 F8. The signed step is there because converting a negative float
    // straight to unsigned is undefined.
    const auto product = static_cast<std::uint32_t>(static_cast<std::int32_t>(value * scale));
    out[0] = static_cast<std::uint8_t>(product >> 8);
    out[1] = static_cast<std::uint8_t>(product);
}

void PutU32(std::uint8_t* out, float value, float scale)
{
    // Double, since a float's 24 bits of precision cannot hold every 32-bit result. Negative, NaN
    // and too large products become 0 rather than the nearest limit: at scale 10000, 1000 gives
    // 10000000, but 429497 passes 2^32 and gives 0.
    const double product = static_cast<double>(value) * scale;
    const auto truncated = product > 0 && std::isfinite(product) && product < 4294967296.0
        ? static_cast<std::uint32_t>(product) : 0u;
    out[0] = static_cast<std::uint8_t>(truncated >> 24);
    out[1] = static_cast<std::uint8_t>(truncated >> 16);
    out[2] = static_cast<std::uint8_t>(truncated >> 8);
    out[3] = static_cast<std::uint8_t>(truncated);
}

void LogUnsupportedOnce(bool& logged, const char* what)
{
    // Each calling function owns its flag, so each gets its own single line in the log.
    if (!logged) {
        logged = true;
        LOG(Halvoren::Logger::Info, "NativeWindow", "%s: nothing to do on X11", what);
    }
}

} // namespace

HDR10DisplayInfo PackHDR10DisplayInfo(const VkHdrMetadataEXT& metadata)
{
    HDR10DisplayInfo info{};
    constexpr float chromaticity = 50000.0f;
    // The Vulkan struct lists red first, the packed layout green, so the order here must not
    // follow the struct.
    PutU16(&info[0], metadata.displayPrimaryGreen.x, chromaticity);
    PutU16(&info[2], metadata.displayPrimaryGreen.y, chromaticity);
    PutU16(&info[4], metadata.displayPrimaryBlue.x, chromaticity);
    PutU16(&info[6], metadata.displayPrimaryBlue.y, chromaticity);
    PutU16(&info[8], metadata.displayPrimaryRed.x, chromaticity);
    PutU16(&info[10], metadata.displayPrimaryRed.y, chromaticity);
    PutU16(&info[12], metadata.whitePoint.x, chromaticity);
    PutU16(&info[14], metadata.whitePoint.y, chromaticity);
    PutU32(&info[16], metadata.maxLuminance, 10000.0f);
    PutU32(&info[20], metadata.minLuminance, 10000.0f);
    return info;
}

HDR10ContentInfo PackHDR10ContentInfo(const VkHdrMetadataEXT& metadata)
{
    HDR10ContentInfo info{};
    PutU16(&info[0], metadata.maxContentLightLevel, 1.0f);
    PutU16(&info[2], metadata.maxFrameAverageLightLevel, 1.0f);
    return info;
}

void SetUpFloatingNativeWindow(QWindow* window)
{
    if (!window)
        return;
    // Added to the flags the window already has, which stay set.
    window->setFlags(window->flags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
}

bool IsFloatingWindowSetupValid(QWindow* window)
{
    // Without a platform window the answer is false, even when the flags are already right.
    if (!window || !window->handle())
        return false;
    const Qt::WindowFlags needed = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return (window->flags() & needed) == needed;
}

QWindow* EmbedInNativeWindow(QWindow& window, WId parentView)
{
    if (!parentView)
        return nullptr;
    // Window ids of one process are unique on every platform (X11 ids, Wayland's own numbering).
    for (QWindow* view : QGuiApplication::allWindows()) {
        // handle() is tested before winId(), which would create a platform window for any that has
        // none yet.
        if (view != &window && view->handle() && view->winId() == parentView) {
            window.setParent(view);
            // A view still at 0 x 0 gives the child a size of 1 x 1.
            window.setGeometry(QRect(QPoint(0, 0), view->size().expandedTo(QSize(1, 1))));
            return nullptr;
        }
    }
    return EmbedInForeignWindow(window, parentView);
}

void HideWindowStandardButtons(WId)
{
    static bool logged = false;
    LogUnsupportedOnce(logged, "Hiding standard buttons");
}

void SetNativeWindowTransparent(WId, bool)
{
    // The surface's alpha decides transparency here; the compositor needs nothing else.
    static bool logged = false;
    LogUnsupportedOnce(logged, "Window transparency");
}

void DisableScreenSharing(WId)
{
    static bool logged = false;
    LogUnsupportedOnce(logged, "Capture exclusion");
}

void DisableTrackingAreas(WId)
{
    static bool logged = false;
    LogUnsupportedOnce(logged, "Tracking areas");
}

void UpdateDrawableSize(WId, QSize)
{
    static bool logged = false;
    LogUnsupportedOnce(logged, "Drawable size");
}

void SetEDRMetadata(WId, const VkHdrMetadataEXT&)
{
    static bool logged = false;
    LogUnsupportedOnce(logged, "Compositor HDR metadata");
}

void SetEDRMetadataForHLG(WId view)
{
    // Shares the log flag of SetEDRMetadata, so the two together log one line.
    SetEDRMetadata(view, VkHdrMetadataEXT{});
}

void ClearEDRMetadata(WId) {}

double GetEDRPotentialMaximum(WId) { return 1.0; }
bool SupportsEDR(WId view) { return GetEDRPotentialMaximum(view) > 1.0; }
double GetEDRReferenceMaximum(WId) { return 1.0; }
bool SupportsEDRReferenceRendering(WId view) { return GetEDRReferenceMaximum(view) > 1.0; }
double GetEDRCurrentMaximum(WId) { return 1.0; }

void SetCursor(Qt::CursorShape shape)
{
    switch (shape) {
    case Qt::ArrowCursor:
    case Qt::PointingHandCursor:
    case Qt::OpenHandCursor:
    case Qt::ClosedHandCursor:
        break;
    default:
        return;
    }
    // Setting an override pushes onto Qt's cursor stack, so only the first call does that and
    // later ones replace the top entry; pushing each time would grow the stack. The arrow is an
    // override too, and does not give windows their own cursors back.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

} // namespace NativeWindowUtils
