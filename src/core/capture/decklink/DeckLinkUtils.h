#pragma once

#include "audio/AudioTypes.h"
#include "capture/decklink/DeckLinkInterfaces.h"
#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "video/StreamPixelFormat.h"
#include "video/StreamVideoFrame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Halvoren {

class DeckLinkManager;

// Our display modes: 0-109 (the card modes in value order), anything above is unknown.
enum class DeckLinkDisplayMode : uint32_t {
    Unknown = 110,
};
inline constexpr uint32_t kDeckLinkDisplayModeCount = 110;

enum class DeckLinkDeviceMode : int32_t {
    Input = 0,
    Output = 1,
};

enum class DeckLinkConnectionType : int32_t {
    Unspecified = 0,
    SDI = 1,
    HDMI = 2,
    OpticalSDI = 3,
    Component = 4,
    Composite = 5,
    SVideo = 6,
};

enum class DeckLinkSDILinkConfig : int32_t {
    Single = 0,
    Dual = 1,
    Quad = 2,
};

// The card's audio channel count.
enum DeckLinkAudioChannelLayout : uint32_t { DeckLinkAudioChannelLayoutStereo = 2, DeckLinkAudioChannelLayout8 = 8 };

// CEA-861.3 EOTF codes.
enum DeckLinkEOTF : int32_t { DeckLinkEOTFSDR = 0, DeckLinkEOTFHDR = 1, DeckLinkEOTFPQ = 2, DeckLinkEOTFHLG = 3 };

// Translation between our settings and the card's codes, the names the GUI shows, the colour a
// captured frame carries, and the CPU unpacking of captured frames. Stateless and thread-safe.
namespace DeckLinkUtils {

std::string GetDisplayModeName(DeckLinkDisplayMode mode);
std::string GetDisplayModeShortName(DeckLinkDisplayMode mode);
BMDDisplayMode GetBMDDisplayMode(DeckLinkDisplayMode mode);
    // The card's 8K codes give the 8K values, or with fold set the 4K values of the same rate.
DeckLinkDisplayMode GetDisplayMode(uint32_t code, bool foldEightK);

std::string GetConnectionTypeName(DeckLinkConnectionType type);
BMDVideoConnection GetBMDVideoConnection(DeckLinkConnectionType type);
DeckLinkConnectionType GetConnectionType(uint32_t bit);
std::string GetSDILinkConfigName(DeckLinkSDILinkConfig config);
BMDLinkConfiguration GetBMDLinkConfiguration(DeckLinkSDILinkConfig config);
DeckLinkSDILinkConfig GetSDILinkConfig(uint32_t code);

BMDPixelFormat GetBMDPixelFormat(StreamPixelFormat format);
StreamPixelFormat GetPixelFormat(uint32_t format);
std::string GetBMDPixelFormatName(uint32_t format);

ColorSpacePrimaries GetColorSpacePrimaries(BMDColorspace colorSpace);
LumaChromaMatrix GetLumaChromaMatrix(BMDColorspace colorSpace);
TransferCharacteristic GetTransferCharacteristicForDynamicRange(uint32_t dynamicRange);
TransferCharacteristic GetTransferCharacteristic(DeckLinkEOTF eotf);
VideoRange GetVideoRange(uint32_t format);
DeckLinkAudioChannelLayout GetDeckLinkAudioChannelLayout(StreamAudioChannelLayout layout);
StreamAudioChannelLayout GetAudioChannelLayout(DeckLinkAudioChannelLayout layout);

    // Colour metadata of a captured frame; empty without metadata or when it is not fully specified.
std::optional<VideoColorCharacteristics> GetFrameColorCharacteristics(IDeckLinkVideoInputFrame* frame);

    // A card frame as planes the pipeline reads: 8-bit layouts through the frame helpers, v210 into
    // an I210 buffer, 10- and 12-bit RGB into planar RGB; on the shared pool. Null (logged) for a
    // format without unpacking or a frame whose bytes cannot be read.
StreamVideoFrame::Ref ConvertDeckLinkVideoFrameToPlanar(IDeckLinkVideoFrame* frame);

bool GetInputDisplayModeFrameRate(const std::shared_ptr<DeckLinkManager>& manager, uint64_t cardID,
                                             DeckLinkDisplayMode mode, double& rate);
bool GetDisplayModeResolution(const std::shared_ptr<DeckLinkManager>& manager, uint64_t cardID,
                                         DeckLinkDeviceMode deviceMode, DeckLinkDisplayMode mode, int& width,
                                         int& height);

} // namespace DeckLinkUtils

// QueryInterface of our own card objects: self for IUnknown or the given interface id.
template <typename Interface>
HRESULT DeckLinkQueryInterface(Interface* self, const REFIID& own, const REFIID& requested, void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (requested == IID_IUnknown || requested == own) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// A reference held for a scope.
template <typename T>
class DeckLinkRef {
public:
    DeckLinkRef() = default;
    explicit DeckLinkRef(T* object) : object_(object) {}
    DeckLinkRef(DeckLinkRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    DeckLinkRef(const DeckLinkRef&) = delete;
    DeckLinkRef& operator=(const DeckLinkRef&) = delete;
    ~DeckLinkRef()
    {
        if (object_)
            object_->Release();
    }
    T** Out() { return &object_; }
    void** OutVoid() { return reinterpret_cast<void**>(&object_); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

template <typename T>
DeckLinkRef<T> DeckLinkQuery(IUnknown* object, const REFIID& iid)
{
    DeckLinkRef<T> result;
    if (object && object->QueryInterface(iid, result.OutVoid()) != S_OK)
        return DeckLinkRef<T>();
    return result;
}

} // namespace Halvoren
