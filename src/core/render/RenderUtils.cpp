/*
 * Turns the colour descriptions of frames and window surfaces into the numeric codes and
 * parameters the frame shaders read, and creates the host-visible buffers for settings and frame
 * data. A surface format is looked up in one table to get the window's characteristics; these and
 * the frame's own are reduced to a target and a source code, which the UpdateRenderSettings
 * overloads store in the caller's record. The overloads compare with what the record already holds
 * and raise the caller's changed flag on a difference, so a record that was never filled needs a
 * forced update first. Nothing is remembered between calls.
 */
#include "render/RenderUtils.h"

#include "log/Logger.h"
#include "render/Buffer.h"
#include "render/Device.h"
#include "render/VulkanTools.h"

namespace Halvoren::Render::RenderUtils {

namespace {

using P = ColorSpacePrimaries;
using T = TransferCharacteristic;
using M = LumaChromaMatrix;
using R = VideoRange;

// GetVideoFrameFormat reads framePrimaries and frameTransfer, GetColorCharacteristicsForFormat the
// four fields after them. The two transfer columns cannot be merged: the nonlinear Display P3 row
// has BT709 in the first and IEC61966_2_1 in the second, the DCI-P3 row Gamma26 and SMPTE_ST428.
struct SurfaceColorSpace {
    VkColorSpaceKHR colorSpace;
    P framePrimaries;
    T frameTransfer;
    P primaries;
    T transfer;
    M matrix;
    R range;
};

// Two tables in one: the frame format a surface shows, and the colour characteristics it stands for.
constexpr SurfaceColorSpace kSurfaceColorSpaces[] = {
    {VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, P::BT709, T::IEC61966_2_1, P::BT709, T::IEC61966_2_1, M::BT601, R::Limited},
    {VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT, P::SMPTE_EG432, T::BT709, P::SMPTE_EG432, T::IEC61966_2_1, M::BT709,
     R::Limited},
    {VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT, P::BT709, T::Linear, P::BT709, T::Linear, M::BT601, R::Limited},
    {VK_COLOR_SPACE_DISPLAY_P3_LINEAR_EXT, P::SMPTE_EG432, T::Linear, P::SMPTE_EG432, T::Linear, M::BT709, R::Limited},
    {VK_COLOR_SPACE_DCI_P3_NONLINEAR_EXT, P::SMPTE_RP431, T::Gamma26, P::SMPTE_RP431, T::SMPTE_ST428, M::BT709,
     R::Limited},
    {VK_COLOR_SPACE_BT709_LINEAR_EXT, P::BT709, T::Linear, P::BT709, T::Linear, M::BT709, R::Limited},
    {VK_COLOR_SPACE_BT709_NONLINEAR_EXT, P::BT709, T::BT709, P::BT709, T::BT709, M::BT709, R::Limited},
    {VK_COLOR_SPACE_BT2020_LINEAR_EXT, P::BT2020, T::Linear, P::BT2020, T::Linear, M::BT2020_NCL, R::Limited},
    {VK_COLOR_SPACE_HDR10_ST2084_EXT, P::BT2020, T::SMPTE_ST2084, P::BT2020, T::SMPTE_ST2084, M::BT2020_NCL,
     R::Limited},
    {VK_COLOR_SPACE_HDR10_HLG_EXT, P::BT2020, T::ARIB_STD_B67, P::BT2020, T::ARIB_STD_B67, M::BT2020_NCL, R::Limited},
};

// Linear search where the first match wins, so a second row for the same colour space would have
// no effect. The result points into the constant table: it stays valid and is not the caller's to
// free. Callers must handle null, which leaves their result Unspecified.
const SurfaceColorSpace* FindSurfaceColorSpace(VkColorSpaceKHR colorSpace)
{
    for (const SurfaceColorSpace& entry : kSurfaceColorSpaces) {
        if (entry.colorSpace == colorSpace)
            return &entry;
    }
    return nullptr; // Dolby Vision and everything else: unspecified
}

// Floats compare unequal when they differ or either is a NaN.
bool Differs(float a, float b)
{
    // A NaN luminance therefore counts as a change on each update, even when the record already
    // holds a NaN.
    return !(a == b);
}

// The mastering display's peak luminance in nits, or 10000 when there is no metadata or the value
// is zero, negative or NaN (a NaN fails the > test). Metadata with 1000 gives 1000, metadata with
// 0 gives 10000.
float MasteringPeak(const VideoColorCharacteristics& source)
{
    const float peak = source.hdrMetadata ? source.hdrMetadata->masteringDisplay.maxLuminance : 0.0f;
    return peak > 0.0f ? peak : 10000.0f;
}

// Compares the reduced codes, not the characteristics, so a switch between two descriptions with
// the same code is no change: Unspecified and BT709 primaries, both with a BT709 transfer, give
// kRenderSourceBT709. With force the old record is not read, which makes it usable on an
// uninitialised one.
bool UpdateColorSpaces(ColorSpaceTransform& transform, bool force, const VideoColorCharacteristics& source,
                       const VideoColorCharacteristics& target)
{
    const uint32_t sourceCode = GetRenderSourceColorSpace(source);
    const uint32_t targetCode = GetRenderTargetColorSpace(target);
    if (!force && sourceCode == transform.sourceColorSpace && targetCode == transform.targetColorSpace)
        return false;
    transform.sourceColorSpace = sourceCode;
    transform.targetColorSpace = targetCode;
    return true;
}

// The tone-mapping parameters and the disabled flag; returns whether the record changed.
bool UpdateToneMapping(ToneMappingParameters& toneMapping, uint32_t& disabledField, bool force, bool disabled,
                       const VideoColorCharacteristics& source, bool enabled, float sdrLuminanceNits,
                       float edrMaximum)
{
    // The peak comes from the source's metadata, so new metadata alone can change the record, even
    // while tone mapping is off.
    const float peak = MasteringPeak(source);
    const uint32_t enabledValue = enabled ? 1 : 0;
    const uint32_t disabledValue = disabled ? 1 : 0;
    bool changed = false;
    if (force || toneMapping.enabled != enabledValue || Differs(toneMapping.masteringMaxLuminance, peak) ||
        Differs(toneMapping.sdrLuminanceNits, sdrLuminanceNits) || Differs(toneMapping.edrMaximum, edrMaximum)) {
        toneMapping.enabled = enabledValue;
        toneMapping.masteringMaxLuminance = peak;
        toneMapping.sdrLuminanceNits = sdrLuminanceNits;
        toneMapping.edrMaximum = edrMaximum;
        changed = true;
    }
    // Compared apart from the four parameters because each record keeps this flag outside
    // ToneMappingParameters.
    if (force || disabledField != disabledValue) {
        disabledField = disabledValue;
        changed = true;
    }
    return changed;
}

// Reads the codes back from the record, so it has to run after the update to show what the shaders
// will get.
void LogSettings(const char* kind, const ColorSpaceTransform& transform, float sdrLuminanceNits, float edrMaximum,
                 float peak)
{
    LOG(Logger::Debug, "Render", "%s render settings: converting %s to %s, SDR %.0f nits, EDR max. %.1f, HDR mastering max. %.0f nits",
        kind, GetRenderSourceColorSpaceName(static_cast<RenderSourceColorSpace>(transform.sourceColorSpace)).c_str(),
        GetRenderTargetColorSpaceName(static_cast<RenderTargetColorSpace>(transform.targetColorSpace)).c_str(),
        double(sdrLuminanceNits), double(edrMaximum), double(peak));
}

} // namespace

bool PassesUnchanged(const ColorSpaceTransform& transform)
{
    // The same test as TransformColorValue's first line in the shaders.
    const uint32_t source = transform.sourceColorSpace;
    const uint32_t target = transform.targetColorSpace;
    // Works as a range check only while the BT2100PQ codes, 8 for sources and 6 for targets, stay
    // the last of their enumerations. A code added after them would be shown unconverted.
    if (source > kRenderSourceBT2100PQ || target > kRenderTargetBT2100PQ)
        return true;
    // The pairs are spelled out because the two enumerations number the same space differently:
    // DCI-P3 is 5 as a source and 3 as a target. BT.709 passes to both sRGB and BT.709 targets,
    // but sRGB to a BT.709 target is converted. The sources BT.2020, Display P3 Gamma 2.6 and
    // Display P3 PQ match no pair, nor does the BT.2020 EDR target.
    return (source == kRenderSourceSRGB && target == kRenderTargetSRGB)
        || (source == kRenderSourceBT709 && target <= kRenderTargetBT709)
        || (source == kRenderSourceDisplayP3 && target == kRenderTargetDisplayP3)
        || (source == kRenderSourceDCIP3 && target == kRenderTargetDCIP3)
        || (source == kRenderSourceBT2100HLG && target == kRenderTargetBT2100HLG)
        || (source == kRenderSourceBT2100PQ && target == kRenderTargetBT2100PQ);
}

// The primaries choose the group and the transfer characteristic only refines it. BT2020 with
// SMPTE_ST2084 gives BT.2100 PQ, while BT2020 with any transfer other than PQ or HLG gives plain
// BT.2020.
RenderSourceColorSpace GetRenderSourceColorSpace(const VideoColorCharacteristics& characteristics)
{
    const T transfer = characteristics.transferCharacteristic;
    switch (characteristics.colorSpacePrimaries) {
    case P::BT2020:
        if (transfer == T::ARIB_STD_B67)
            return kRenderSourceBT2100HLG;
        return transfer == T::SMPTE_ST2084 ? kRenderSourceBT2100PQ : kRenderSourceBT2020;
    case P::SMPTE_RP431:
        // The transfer characteristic is ignored here, so Gamma26 and SMPTE_ST428 give the same
        // code.
        return kRenderSourceDCIP3;
    case P::SMPTE_EG432:
        if (transfer == T::Gamma26)
            return kRenderSourceDisplayP3Gamma26;
        return transfer == T::SMPTE_ST2084 ? kRenderSourceDisplayP3PQ : kRenderSourceDisplayP3;
    // Unspecified and all other primaries are treated as BT.709. A PQ or HLG transfer does not
    // count here: without BT2020 primaries such a frame becomes kRenderSourceBT709.
    default:
        return transfer == T::IEC61966_2_1 ? kRenderSourceSRGB : kRenderSourceBT709;
    }
}

// Same scheme as for sources but with fewer codes: Display P3 has a single target whatever its
// transfer. A linear BT2020 surface falls through to the EDR code, and a linear BT709 surface
// becomes kRenderTargetBT709.
RenderTargetColorSpace GetRenderTargetColorSpace(const VideoColorCharacteristics& characteristics)
{
    const T transfer = characteristics.transferCharacteristic;
    switch (characteristics.colorSpacePrimaries) {
    case P::BT2020:
        if (transfer == T::ARIB_STD_B67)
            return kRenderTargetBT2100HLG;
        return transfer == T::SMPTE_ST2084 ? kRenderTargetBT2100PQ : kRenderTargetBT2020EDR;
    case P::SMPTE_RP431:
        return kRenderTargetDCIP3;
    case P::SMPTE_EG432:
        return kRenderTargetDisplayP3;
    default:
        return transfer == T::IEC61966_2_1 ? kRenderTargetSRGB : kRenderTargetBT709;
    }
}

// The record stores codes as plain integers that LogSettings casts back, so a number without an
// enumerator can arrive here; it leaves the switch and gives "Unknown".
std::string GetRenderSourceColorSpaceName(RenderSourceColorSpace colorSpace)
{
    switch (colorSpace) {
    case kRenderSourceSRGB: return "sRGB";
    case kRenderSourceBT709: return "BT.709";
    case kRenderSourceDisplayP3: return "Display P3";
    case kRenderSourceDisplayP3Gamma26: return "Display P3 (Gamma 2.6)";
    case kRenderSourceDisplayP3PQ: return "Display P3 (PQ)";
    case kRenderSourceDCIP3: return "DCI-P3";
    case kRenderSourceBT2020: return "BT.2020";
    case kRenderSourceBT2100HLG: return "BT.2100 HLG";
    case kRenderSourceBT2100PQ: return "BT.2100 PQ";
    }
    return "Unknown";
}

std::string GetRenderTargetColorSpaceName(RenderTargetColorSpace colorSpace)
{
    switch (colorSpace) {
    case kRenderTargetSRGB: return "sRGB";
    case kRenderTargetBT709: return "BT.709";
    case kRenderTargetDisplayP3: return "Display P3";
    case kRenderTargetDCIP3: return "DCI-P3";
    case kRenderTargetBT2020EDR: return "BT.2020 EDR";
    case kRenderTargetBT2100HLG: return "BT.2100 HLG";
    case kRenderTargetBT2100PQ: return "BT.2100 PQ";
    }
    return "Unknown";
}

// The bit depth depends on the pixel format and alpha alone. A colour space missing from the table
// still gets its depth, with primaries and transfer left at their Unspecified defaults.
VideoFrameFormat GetVideoFrameFormat(VkSurfaceFormatKHR surfaceFormat, bool alpha)
{
    VideoFrameFormat format;
    format.bitDepth = static_cast<int32_t>(VulkanTools::GetFormatBitDepth(surfaceFormat.format, alpha));
    if (const SurfaceColorSpace* entry = FindSurfaceColorSpace(surfaceFormat.colorSpace)) {
        format.colorPrimaries = entry->framePrimaries;
        format.transferCharacteristic = entry->frameTransfer;
    }
    return format;
}

VideoColorCharacteristics GetColorCharacteristicsForFormat(VkSurfaceFormatKHR surfaceFormat)
{
    VideoColorCharacteristics characteristics;
    // Set before the lookup so that an unlisted colour space returns all four as Unspecified.
    // GetRenderTargetColorSpace then maps such a window to BT.709.
    characteristics.colorSpacePrimaries = P::Unspecified;
    characteristics.transferCharacteristic = T::Unspecified;
    characteristics.lumaChromaMatrix = M::Unspecified;
    characteristics.videoRange = R::Unspecified;
    if (const SurfaceColorSpace* entry = FindSurfaceColorSpace(surfaceFormat.colorSpace)) {
        characteristics.colorSpacePrimaries = entry->primaries;
        characteristics.transferCharacteristic = entry->transfer;
        characteristics.lumaChromaMatrix = entry->matrix;
        characteristics.videoRange = entry->range;
    }
    return characteristics;
}

// Ranks by the enumeration's numeric value, so renumbering ColorSpacePrimaries would silently
// change the order. 10 ranks highest, then 9, then 11 and 12, then 1; unlisted values get 0, below
// every listed one.
int GetRenderPriority(ColorSpacePrimaries primaries)
{
    switch (static_cast<int>(primaries)) {
    case 1: return 10;
    case 4: case 5: case 6: case 7: case 8: case 22: return 1;
    case 9: return 30;
    case 10: return 40;
    case 11: case 12: return 20;
    default: return 0;
    }
}

// Also goes by numeric value, on a scale of its own that reaches 50, so its results are not
// comparable with those for primaries. The order does not follow the numbers: 18 ranks above 17
// and 64, and 16 above all three.
int GetRenderPriority(TransferCharacteristic transfer)
{
    switch (static_cast<int>(transfer)) {
    case 1: case 6: case 13: case 14: case 15: return 10;
    case 4: case 5: case 7: case 11: case 12: return 1;
    case 8: case 9: case 10: return 50;
    case 16: return 40;
    case 17: case 64: return 20;
    case 18: return 30;
    default: return 0;
    }
}

// changed is only ever raised here, never cleared: the caller resets it, and one flag can gather
// several updates. That is why results are tested with if instead of being assigned, which would
// lose an earlier true. A flag that is already true on entry also causes the log line.
void UpdateRenderSettings(RenderSettingsYUV8& settings, bool& changed, bool force, bool disabled,
                          const VideoColorCharacteristics& source, const VideoColorCharacteristics& target,
                          bool toneMapping, float sdrLuminanceNits, float edrMaximum)
{
    if (UpdateColorSpaces(settings.colorSpaceTransform, force, source, target))
        changed = true;
    const uint32_t matrix = static_cast<uint32_t>(source.lumaChromaMatrix);
    // Anything but Full, Unspecified included, is decoded as limited range.
    const uint32_t fullRange = source.videoRange == R::Full ? 1 : 0;
    if (force || settings.lumaChromaDecode.matrix != matrix || settings.lumaChromaDecode.isFullRange != fullRange) {
        settings.lumaChromaDecode.matrix = matrix;
        settings.lumaChromaDecode.isFullRange = fullRange;
        changed = true;
    }
    // Written on every call without raising changed, since this record never holds another depth.
    settings.lumaChromaDecode.bitDepth = 8;
    if (UpdateToneMapping(settings.toneMapping, settings.disabled, force, disabled, source, toneMapping,
                          sdrLuminanceNits, edrMaximum))
        changed = true;
    if (changed)
        LogSettings("YUV8", settings.colorSpaceTransform, sdrLuminanceNits, edrMaximum, MasteringPeak(source));
}

void UpdateRenderSettings(RenderSettingsYUV16& settings, bool& changed, bool force, bool disabled,
                          StreamPixelFormat pixelFormat, const VideoColorCharacteristics& source,
                          const VideoColorCharacteristics& target, bool toneMapping, float sdrLuminanceNits,
                          float edrMaximum)
{
    if (UpdateColorSpaces(settings.colorSpaceTransform, force, source, target))
        changed = true;
    const uint32_t matrix = static_cast<uint32_t>(source.lumaChromaMatrix);
    const uint32_t fullRange = source.videoRange == R::Full ? 1 : 0;
    // Unlike in the 8-bit record the depth can vary, so it takes part in the comparison: a stored
    // 10 against a new 12 raises changed even if all colours stay the same.
    const uint32_t bitDepth = static_cast<uint32_t>(GetPixelFormatBitDepth(pixelFormat));
    if (force || settings.lumaChromaDecode.matrix != matrix || settings.lumaChromaDecode.isFullRange != fullRange ||
        settings.lumaChromaDecode.bitDepth != bitDepth) {
        settings.lumaChromaDecode.matrix = matrix;
        settings.lumaChromaDecode.isFullRange = fullRange;
        settings.lumaChromaDecode.bitDepth = bitDepth;
        changed = true;
    }
    if (UpdateToneMapping(settings.toneMapping, settings.disabled, force, disabled, source, toneMapping,
                          sdrLuminanceNits, edrMaximum))
        changed = true;
    if (changed)
        LogSettings("YUV16", settings.colorSpaceTransform, sdrLuminanceNits, edrMaximum, MasteringPeak(source));
}

// RGB frames have no luma-chroma step, so the source's matrix and range are not looked at and
// cannot cause a change.
void UpdateRenderSettings(RenderSettingsRGB8& settings, bool& changed, bool force, bool disabled,
                          const VideoColorCharacteristics& source, const VideoColorCharacteristics& target,
                          bool toneMapping, float sdrLuminanceNits, float edrMaximum)
{
    if (UpdateColorSpaces(settings.colorSpaceTransform, force, source, target))
        changed = true;
    if (UpdateToneMapping(settings.toneMapping, settings.disabled, force, disabled, source, toneMapping,
                          sdrLuminanceNits, edrMaximum))
        changed = true;
    if (changed)
        LogSettings("RGB8", settings.colorSpaceTransform, sdrLuminanceNits, edrMaximum, MasteringPeak(source));
}

void UpdateRenderSettings(RenderSettingsGui& settings, bool& changed, bool force,
                          const VideoColorCharacteristics& target)
{
    const uint32_t targetCode = GetRenderTargetColorSpace(target);
    // The user interface is always sRGB.
    settings.colorSpaceTransform.sourceColorSpace = kRenderSourceSRGB;
    // Only the target can differ, as the source code is fixed; a window moving to another colour
    // space is what triggers a change.
    if (force || settings.colorSpaceTransform.targetColorSpace != targetCode) {
        settings.colorSpaceTransform.targetColorSpace = targetCode;
        changed = true;
    }
    if (changed)
        LOG(Logger::Debug, "Render", "GUI render settings: converting to %s",
            GetRenderTargetColorSpaceName(static_cast<RenderTargetColorSpace>(targetCode)).c_str());
}

// Sizes are those of the C++ records, 16, 36, 52 and 52 bytes, without padding after the trailing
// disabled flag. 0 marks a type without a record, which CreateSettingsBuffer relies on.
size_t GetSettingsBufferSize(RenderSettingsType type)
{
    switch (type) {
    case kRenderSettingsGui: return sizeof(RenderSettingsGui);
    case kRenderSettingsRGB8: return sizeof(RenderSettingsRGB8);
    case kRenderSettingsYUV8: return sizeof(RenderSettingsYUV8);
    case kRenderSettingsYUV16: return sizeof(RenderSettingsYUV16);
    default: return 0;
    }
}

bool CreateSettingsBuffer(const std::shared_ptr<Device>& device, Buffer& buffer, RenderSettingsType type)
{
    const size_t size = GetSettingsBufferSize(type);
    if (size == 0) {
        LOG(Logger::Error, "Render", "No render settings of type %d", static_cast<int>(type));
        return false;
    }
    // Host-coherent memory lets the caller copy a record into mapped memory without an explicit
    // flush.
    buffer.Create(device, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size);
    return buffer.buffer != VK_NULL_HANDLE;
}

// The cases match PixelFormat by number, so a renumbered enumeration would pick the wrong record
// without a compile error. Unlisted formats give kRenderSettingsNone, for which
// CreateSettingsBuffer fails.
RenderSettingsType GetSettingsTypeFromBufferFormat(PixelFormat format)
{
    switch (static_cast<int>(format)) {
    case 0: return kRenderSettingsRGB8;
    case 1: case 2: case 3: return kRenderSettingsYUV8;
    case 4: case 5: case 6: return kRenderSettingsYUV16;
    default: return kRenderSettingsNone;
    }
}

// Strides already account for the chroma width, so only the vertical shift is used. For 4:2:0 with
// strides 1920, 960, 960 and height 1080 the chroma height is 540 and the sizes are 2073600,
// 518400 and 518400. Strides and height must not be negative, as the conversion to the unsigned
// VkDeviceSize would turn them into huge sizes.
void GetPlanarBufferSizes(int strideY, int strideU, int strideV, int height, StreamPixelFormat pixelFormat,
                          VkDeviceSize sizes[3])
{
    // Formats without planes are sized as 4:2:0.
    int horizontalShift = 1;
    int verticalShift = 1;
    StreamUtils::GetPixelFormatSubsampling(pixelFormat, horizontalShift, verticalShift);
    const int chromaHeight = height >> verticalShift;
    sizes[0] = VkDeviceSize(strideY) * VkDeviceSize(height);
    sizes[1] = VkDeviceSize(strideU) * VkDeviceSize(chromaHeight);
    sizes[2] = VkDeviceSize(strideV) * VkDeviceSize(chromaHeight);
}

void CheckSizeOrRecreateTextureBuffers(const std::shared_ptr<Device>& device, Buffer& bufferY, Buffer& bufferU,
                                       Buffer& bufferV, int strideY, int strideU, int strideV, int height,
                                       StreamPixelFormat pixelFormat, bool& recreated)
{
    // Cleared on each call, unlike changed in UpdateRenderSettings, so the caller has to act on it
    // before the next call.
    recreated = false;
    // Invalid dimensions leave the existing buffers as they are and report nothing recreated.
    if (strideY <= 0 || strideU <= 0 || strideV <= 0 || height <= 0)
        return;
    VkDeviceSize sizes[3];
    GetPlanarBufferSizes(strideY, strideU, strideV, height, pixelFormat, sizes);
    Buffer* buffers[3] = {&bufferY, &bufferU, &bufferV};
    for (int i = 0; i < 3; ++i) {
        // Tests for an exact match, so a smaller frame also leads to a new buffer. Planes that
        // still fit are kept, and recreated does not tell which of the three was replaced.
        if (buffers[i]->size != sizes[i]) {
            buffers[i]->Create(device, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, sizes[i]);
            recreated = true;
        }
    }
}

void CheckSizeOrRecreateTextureBuffers(const std::shared_ptr<Device>& device, Buffer& buffer, int width, int height,
                                       bool& recreated)
{
    recreated = false;
    if (width <= 0 || height <= 0)
        return;
    // Four bytes per pixel with no row padding: 1920 x 1080 needs 8294400 bytes. Widening before
    // the multiplication matters, as 32768 x 32768 x 4 is 4294967296 and would overflow an int.
    const VkDeviceSize size = VkDeviceSize(width) * VkDeviceSize(height) * 4;
    if (buffer.size != size) {
        buffer.Create(device, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size);
        recreated = true;
    }
}

// Both arguments are input and output, so they must be initialised: their values are handed on as
// the starting shifts. The results are shift counts, not divisors; 4:2:0 is 1 and 1, and a height
// of 1080 becomes 1080 >> 1 = 540.
void GetPixelFormatChromaResolutionFactors(StreamPixelFormat pixelFormat, unsigned& horizontal, unsigned& vertical)
{
    int horizontalShift = static_cast<int>(horizontal);
    int verticalShift = static_cast<int>(vertical);
    StreamUtils::GetPixelFormatSubsampling(pixelFormat, horizontalShift, verticalShift);
    horizontal = static_cast<unsigned>(horizontalShift);
    vertical = static_cast<unsigned>(verticalShift);
}

int GetPixelFormatBitDepth(StreamPixelFormat pixelFormat)
{
    return StreamUtils::GetPixelFormatBitDepth(pixelFormat);
}

} // namespace Halvoren::Render::RenderUtils
