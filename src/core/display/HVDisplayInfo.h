#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "colour/VideoColorCharacteristics.h"

class QScreen;

namespace Halvoren {

class EDID;

// What the system knows of one display: its EDID and the chromaticities the display system
// reports (all zero when it reports none).
struct HVDisplayInfo {
    std::shared_ptr<EDID> edid;
    ColorSpaceChromaticities colorGamut{};
};

// A cache entry; it also records a lookup that found nothing.
struct HVCachedDisplayInfo {
    std::shared_ptr<const HVDisplayInfo> displayInfo;
};

// The platform queries behind the screen layer (X11 and RandR, or Qt's screens on Wayland; tests put their
// own in).
// DisplayID, DisplayName, BitsPerSample and ICCProfileData are called on the GUI thread;
// LookUpDisplayInfo and ReadModeColorDepth on background threads.
class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    virtual std::optional<uint32_t> DisplayID(QScreen* screen) = 0;
    virtual QString DisplayName(QScreen* screen) = 0;
    virtual int BitsPerSample(QScreen* screen) = 0;
    virtual double MaximumPotentialEDRHeadroom(QScreen*) { return 1.0; }
    virtual QByteArray ICCProfileData(QScreen* screen) = 0;
    // Null when the display system does not know the display.
    virtual std::shared_ptr<const HVDisplayInfo> LookUpDisplayInfo(uint32_t displayID) = 0;
    // 10 when the display runs a mode of more than 9 bits per sample, else 0.
    virtual int ReadModeColorDepth(uint32_t displayID) = 0;
};

// The sources of a display's colour depth and the decision among them.
struct ColorDepthSources {
    int edidDepth = 0; // 8, 10 or 12 when the EDID states it, else 0
    int modeDepth = 0;
    int profilerDepth = 0;
    int bitsPerSample = 0;
    double edrHeadroom = 1.0;
};
int DecideColorDepth(const ColorDepthSources& sources);

// The display-information layer of one screen. Slow lookups run once per display on the global
// thread pool; their results are stored on the main thread and cached per display ID until the
// display's cache is invalidated. HVScreenPropertyCacheLock (a mutex inside) guards the four
// per-display tables; a second mutex makes the test-and-set of the fetching flags atomic.
// Readers may run on any thread; completions run on the main thread.
class HVScreen {
public:
    explicit HVScreen(QScreen* screen);

    std::optional<uint32_t> DisplayID() const;
    QString DisplayName() const;
    double ColorGamutOverlapWithPrimaries(ColorSpacePrimaries primaries) const;

    std::shared_ptr<const HVDisplayInfo> DisplayInfo() const;
    void DisplayInfoWithCompletion(std::function<void(std::shared_ptr<const HVDisplayInfo>)> completion) const;
    std::shared_ptr<const HVDisplayInfo> GetDisplayInfo() const;

    int ColorDepth() const;
    void ColorDepthWithCompletion(std::function<void(int)> completion) const;
    int GetColorDepth() const;

    void InvalidatePropertyCache() const;

    bool IsFetchingDisplayInfo() const;
    void SetFetchingDisplayInfo(bool fetching) const;
    std::optional<HVCachedDisplayInfo> CachedDisplayInfo() const;
    void SetCachedDisplayInfo(std::shared_ptr<const HVDisplayInfo> displayInfo) const;
    bool IsFetchingColorDepth() const;
    void SetFetchingColorDepth(bool fetching) const;
    int CachedColorDepth() const;
    void SetCachedColorDepth(int depth) const;

    // The platform behind every screen; the X11 one unless a test sets its own.
    static void SetDisplaySystem(std::shared_ptr<DisplaySystem> system);
    static std::shared_ptr<DisplaySystem> GetDisplaySystem();

private:
    QScreen* screen_;
};

} // namespace Halvoren
