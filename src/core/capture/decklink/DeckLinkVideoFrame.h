#pragma once

#include "capture/decklink/DeckLinkInterfaces.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Halvoren {

// A frame of our own making for playout: a buffer of the card's row bytes for its pixel format,
// and its colour space through the metadata extensions. The creator holds the first reference; the
// driver takes its own while the frame is scheduled.
class DeckLinkVideoFrame : public IDeckLinkVideoFrame, public IDeckLinkVideoFrameMetadataExtensions {
public:
    DeckLinkVideoFrame(int64_t width, int64_t height, BMDPixelFormat format, BMDColorspace colorSpace,
                       BMDFrameFlags flags);

    // Row bytes of our frames: whole 48-pixel v210 blocks, 64-pixel 10-bit RGB blocks and 8-pixel
    // 12-bit groups (rows of a 12-bit picture whose width is not a multiple of 8 end in a whole group).
    static long RowBytesFor(BMDPixelFormat format, int64_t width);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    long GetWidth() override { return long(width_); }
    long GetHeight() override { return long(height_); }
    long GetRowBytes() override { return RowBytesFor(format_, width_); }
    BMDPixelFormat GetPixelFormat() override { return format_; }
    BMDFrameFlags GetFlags() override { return flags_ & ~bmdFrameContainsHDRMetadata; }
    HRESULT GetBytes(void** buffer) override;
    HRESULT GetTimecode(uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetAncillaryData(void**) override { return E_NOTIMPL; }

    HRESULT GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value) override;
    HRESULT GetFloat(BMDDeckLinkFrameMetadataID id, double* value) override;
    HRESULT GetFlag(BMDDeckLinkFrameMetadataID, bool*) override { return E_INVALIDARG; }
    HRESULT GetString(BMDDeckLinkFrameMetadataID, std::string*) override { return E_INVALIDARG; }
    HRESULT GetBytes(BMDDeckLinkFrameMetadataID, void*, uint32_t*) override { return E_INVALIDARG; }

protected:
    virtual ~DeckLinkVideoFrame() = default;

private:
    int64_t width_;
    int64_t height_;
    BMDPixelFormat format_;
    BMDColorspace colorSpace_;
    BMDFrameFlags flags_;
    std::atomic<int32_t> refs_{1};
    std::vector<uint8_t> buffer_;
};

// Static HDR metadata as a frame carries it.
struct DeckLinkHDRMetadata {
    int32_t eotf = 0; // DeckLinkEOTF
    std::array<float, 8> displayPrimaries{}; // red x, red y, green x, green y, blue x, blue y, white x, white y
    double minMasteringLuminance = 0;
    double maxMasteringLuminance = 0;
    double maxFrameAverageLightLevel = 0;
    double maxContentLightLevel = 0;
};

class DeckLinkHDRVideoFrame final : public DeckLinkVideoFrame {
public:
    using DeckLinkVideoFrame::DeckLinkVideoFrame;

    BMDFrameFlags GetFlags() override { return DeckLinkVideoFrame::GetFlags() | bmdFrameContainsHDRMetadata; }
    HRESULT GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value) override;
    HRESULT GetFloat(BMDDeckLinkFrameMetadataID id, double* value) override;

    DeckLinkHDRMetadata hdr;
};

} // namespace Halvoren
