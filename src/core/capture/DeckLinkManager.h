#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Halvoren {

enum class DeckLinkConnectionType : int32_t {
    SDI = 1,
    HDMI = 2,
    OpticalSDI = 3,
    Component = 4,
    Composite = 5,
    SVideo = 6,
};

// A card's display mode; the cards' own mode codes are added with their driver.
enum class DeckLinkDisplayMode : uint32_t {
    Unknown = 0,
};

enum class DeckLinkDeviceMode : int32_t {
    Input = 0,
    Output = 1,
};

// One card's input.
class DeckLinkInputDevice {
public:
    virtual ~DeckLinkInputDevice() = default;
    virtual std::string GetDeviceName() const = 0;
    virtual bool GetDisplayModeFrameRate(DeckLinkDisplayMode mode, double& frameRate) const = 0;
};

// The process-wide video-card manager. This form knows no card: every query about a card fails, so
// settings of a card stream describe an unknown card until a driver is loaded. Any thread.
class DeckLinkManager {
public:
    static std::shared_ptr<DeckLinkManager> Instance();
    virtual ~DeckLinkManager() = default;

    // Starts card discovery.
    virtual void Init() {}
    // The card's input device, created on first use; null when no card has that ID.
    virtual std::shared_ptr<DeckLinkInputDevice> GetOrCreateInputDevice(uint64_t deviceID);
    virtual bool GetDisplayModeResolution(uint64_t deviceID, DeckLinkDeviceMode mode, DeckLinkDisplayMode displayMode,
                                          int& width, int& height);
};

namespace DeckLinkUtils {

// Fill in the pixel size, or the input frame rate, of a card's display mode; false when the card or
// mode is unknown (the outputs are then left alone).
bool GetDisplayModeResolution(const std::shared_ptr<DeckLinkManager>& manager, uint64_t deviceID,
                              DeckLinkDeviceMode mode, DeckLinkDisplayMode displayMode, int& width, int& height);
bool GetInputDisplayModeFrameRate(const std::shared_ptr<DeckLinkManager>& manager, uint64_t deviceID,
                                  DeckLinkDisplayMode displayMode, double& frameRate);

} // namespace DeckLinkUtils
} // namespace Halvoren
