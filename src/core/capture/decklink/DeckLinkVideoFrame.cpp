/*
 * Implements the frame object for playout: one fixed-size pixel buffer, a reference count and the
 * metadata queries. The constructor sizes the buffer with the same row-byte calculation that
 * GetRowBytes reports, so the stride a reader is told matches the memory behind GetBytes. On an
 * HDR frame, metadata questions reach the subclass first; it answers from its public hdr member
 * and passes other integer ids down to the base, which knows only the colour space.
 */
#include "capture/decklink/DeckLinkVideoFrame.h"

#include "capture/decklink/DeckLinkUtils.h"
#include "video/PackedPixels.h"

namespace Halvoren {

DeckLinkVideoFrame::DeckLinkVideoFrame(int64_t width, int64_t height, BMDPixelFormat format, BMDColorspace colorSpace,
                                       BMDFrameFlags flags)
    : width_(width), height_(height), format_(format), colorSpace_(colorSpace), flags_(flags)
{
    // An unlisted format or a non-positive dimension leaves the buffer empty. Otherwise it starts
    // zero-filled: 1920x1080 in 8-bit BGRA takes 7680 x 1080 = 8294400 bytes.
    const long rowBytes = RowBytesFor(format, width);
    if (rowBytes > 0 && height > 0)
        buffer_.resize(size_t(rowBytes) * size_t(height));
}

long DeckLinkVideoFrame::RowBytesFor(BMDPixelFormat format, int64_t width)
{
    if (width <= 0)
        return 0;
    switch (format) {
    case bmdFormat8BitARGB:
    case bmdFormat8BitBGRA:
        return long(width * 4);
    case bmdFormat8BitYUV:
        return long(width * 2);
    case bmdFormat10BitRGB:
    case bmdFormat10BitRGBX:
    case bmdFormat10BitRGBXLE:
        return long(PackedPixels::RGB10RowBytes(int(width)));
    case bmdFormat12BitRGB:
    case bmdFormat12BitRGBLE:
        return long(PackedPixels::RGB12RowBytes(int(width)));
    case bmdFormat10BitYUV:
        return long(PackedPixels::V210RowBytes(int(width)));
    default:
        return 0;
    }
}

HRESULT DeckLinkVideoFrame::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The explicit base type matters: the class has two interface bases, each its own subobject,
    // and the caller must get the pointer that matches the id. Success adds a reference, which the
    // caller has to release.
    if (iid == IID_IDeckLinkVideoFrame)
        return DeckLinkQueryInterface<IDeckLinkVideoFrame>(this, IID_IDeckLinkVideoFrame, iid, out);
    if (iid == IID_IDeckLinkVideoFrameMetadataExtensions)
        return DeckLinkQueryInterface<IDeckLinkVideoFrameMetadataExtensions>(this, IID_IDeckLinkVideoFrameMetadataExtensions,
                                                                             iid, out);
    return E_NOINTERFACE;
}

uint32_t DeckLinkVideoFrame::AddRef()
{
    return uint32_t(++refs_);
}

uint32_t DeckLinkVideoFrame::Release()
{
    // Decide on the value this decrement returned; reading refs_ again could see another thread's
    // change or a deleted object. The virtual destructor lets the delete take down a subclass
    // whole, and frames must be created with new.
    const int32_t left = --refs_;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

HRESULT DeckLinkVideoFrame::GetBytes(void** buffer)
{
    if (!buffer)
        return E_INVALIDARG;
    *buffer = buffer_.data();
    return S_OK;
}

HRESULT DeckLinkVideoFrame::GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value)
{
    if (id != bmdDeckLinkFrameMetadataColorspace || !value)
        return E_INVALIDARG;
    *value = colorSpace_;
    return S_OK;
}

HRESULT DeckLinkVideoFrame::GetFloat(BMDDeckLinkFrameMetadataID, double*)
{
    return E_INVALIDARG;
}

HRESULT DeckLinkHDRVideoFrame::GetInt(BMDDeckLinkFrameMetadataID id, int64_t* value)
{
    if (id == bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc && value) {
        *value = hdr.eotf;
        return S_OK;
    }
    // A null value pointer also lands here, and the base rejects it.
    return DeckLinkVideoFrame::GetInt(id, value);
}

HRESULT DeckLinkHDRVideoFrame::GetFloat(BMDDeckLinkFrameMetadataID id, double* value)
{
    if (!value)
        return E_INVALIDARG;
    // The order must match displayPrimaries, because the position found here is the index read
    // there: GreenY is entry 3, green y.
    const BMDDeckLinkFrameMetadataID primaries[] = {
        bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedX,   bmdDeckLinkFrameMetadataHDRDisplayPrimariesRedY,
        bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenX, bmdDeckLinkFrameMetadataHDRDisplayPrimariesGreenY,
        bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueX,  bmdDeckLinkFrameMetadataHDRDisplayPrimariesBlueY,
        bmdDeckLinkFrameMetadataHDRWhitePointX,            bmdDeckLinkFrameMetadataHDRWhitePointY};
    for (size_t i = 0; i < 8; ++i) {
        if (id == primaries[i]) {
            *value = hdr.displayPrimaries[i];
            return S_OK;
        }
    }
    switch (id) {
    case bmdDeckLinkFrameMetadataHDRMinDisplayMasteringLuminance:
        *value = hdr.minMasteringLuminance;
        return S_OK;
    case bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance:
        *value = hdr.maxMasteringLuminance;
        return S_OK;
    case bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel:
        *value = hdr.maxContentLightLevel;
        return S_OK;
    case bmdDeckLinkFrameMetadataHDRMaximumFrameAverageLightLevel:
        *value = hdr.maxFrameAverageLightLevel;
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

} // namespace Halvoren
