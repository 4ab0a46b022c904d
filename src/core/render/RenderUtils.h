#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <vulkan/vulkan_core.h>

#include "colour/VideoColorCharacteristics.h"
#include "video/StreamPixelFormat.h"

namespace Halvoren {
enum PixelFormat : int32_t;
}

namespace Halvoren::Render {

class Buffer;
class Device;

enum RenderSourceColorSpace : uint32_t {
    kRenderSourceSRGB = 0,
    kRenderSourceBT709 = 1,
    kRenderSourceDisplayP3 = 2,
    kRenderSourceDisplayP3Gamma26 = 3,
    kRenderSourceDisplayP3PQ = 4,
    kRenderSourceDCIP3 = 5,
    kRenderSourceBT2020 = 6,
    kRenderSourceBT2100HLG = 7,
    kRenderSourceBT2100PQ = 8,
};

enum RenderTargetColorSpace : uint32_t {
    kRenderTargetSRGB = 0,
    kRenderTargetBT709 = 1,
    kRenderTargetDisplayP3 = 2,
    kRenderTargetDCIP3 = 3,
    kRenderTargetBT2020EDR = 4,
    kRenderTargetBT2100HLG = 5,
    kRenderTargetBT2100PQ = 6,
};

// What a window's swap chain can show.
struct VideoFrameFormat {
    int32_t bitDepth = 0;
    ColorSpacePrimaries colorPrimaries = ColorSpacePrimaries::Unspecified;
    TransferCharacteristic transferCharacteristic = TransferCharacteristic::Unspecified;

    bool operator==(const VideoFrameFormat&) const = default;
};

enum RenderSettingsType : int32_t {
    kRenderSettingsNone = 0,
    kRenderSettingsGui = 1,
    kRenderSettingsRGB8 = 2,
    kRenderSettingsYUV8 = 3,
    kRenderSettingsYUV16 = 4,
};

// The records below are the shaders' uniform blocks (std140): the caller copies them byte for
// byte into the settings buffer. The _pad members are never written here.
struct ColorSpaceTransform {
    uint32_t sourceColorSpace;
    uint32_t targetColorSpace;
    uint32_t _pad1;
    uint32_t _pad2;
};

struct ToneMappingParameters {
    uint32_t enabled;
    float masteringMaxLuminance;
    float sdrLuminanceNits;
    float edrMaximum;
};

struct LumaChromaDecodeParameters {
    uint32_t matrix;
    uint32_t isFullRange;
    uint32_t bitDepth;
    uint32_t _pad;
};

struct RenderSettingsGui {
    ColorSpaceTransform colorSpaceTransform;
};

struct RenderSettingsRGB8 {
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint32_t disabled;
};

struct RenderSettingsYUV8 {
    LumaChromaDecodeParameters lumaChromaDecode;
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint32_t disabled;
};

struct RenderSettingsYUV16 {
    LumaChromaDecodeParameters lumaChromaDecode;
    ColorSpaceTransform colorSpaceTransform;
    ToneMappingParameters toneMapping;
    uint32_t disabled;
};

static_assert(sizeof(ColorSpaceTransform) == 16 && sizeof(ToneMappingParameters) == 16 &&
              sizeof(LumaChromaDecodeParameters) == 16);
static_assert(offsetof(ToneMappingParameters, masteringMaxLuminance) == 4 &&
              offsetof(ToneMappingParameters, edrMaximum) == 12 && offsetof(LumaChromaDecodeParameters, bitDepth) == 8);
static_assert(sizeof(RenderSettingsGui) == 16);
static_assert(sizeof(RenderSettingsRGB8) == 36 && offsetof(RenderSettingsRGB8, toneMapping) == 16 &&
              offsetof(RenderSettingsRGB8, disabled) == 32);
static_assert(sizeof(RenderSettingsYUV8) == 52 && offsetof(RenderSettingsYUV8, colorSpaceTransform) == 16 &&
              offsetof(RenderSettingsYUV8, toneMapping) == 32 && offsetof(RenderSettingsYUV8, disabled) == 48);
static_assert(sizeof(RenderSettingsYUV16) == 52 && offsetof(RenderSettingsYUV16, colorSpaceTransform) == 16 &&
              offsetof(RenderSettingsYUV16, toneMapping) == 32 && offsetof(RenderSettingsYUV16, disabled) == 48);

// The colour decisions of the renderer and the records its shaders read. Free functions without
// state; the records, flags and buffers belong to the caller (the GUI thread).
namespace RenderUtils {

// The quad every renderer draws, (x, y) pairs in triangle-strip order.
inline constexpr float PLANE_VERTICES[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

RenderSourceColorSpace GetRenderSourceColorSpace(const VideoColorCharacteristics& characteristics);
RenderTargetColorSpace GetRenderTargetColorSpace(const VideoColorCharacteristics& characteristics);
std::string GetRenderSourceColorSpaceName(RenderSourceColorSpace colorSpace);
std::string GetRenderTargetColorSpaceName(RenderTargetColorSpace colorSpace);

// Whether the frame shaders show a frame of this transform as received: its colour space is the
// window's, or one the shaders do not know. Such frames are drawn with the shader variant that has no
// conversions in it.
bool PassesUnchanged(const ColorSpaceTransform& transform);

VideoFrameFormat GetVideoFrameFormat(VkSurfaceFormatKHR surfaceFormat, bool alpha);
VideoColorCharacteristics GetColorCharacteristicsForFormat(VkSurfaceFormatKHR surfaceFormat);
int GetRenderPriority(ColorSpacePrimaries primaries);
int GetRenderPriority(TransferCharacteristic transfer);

void UpdateRenderSettings(RenderSettingsYUV8& settings, bool& changed, bool force, bool disabled,
                          const VideoColorCharacteristics& source, const VideoColorCharacteristics& target,
                          bool toneMapping, float sdrLuminanceNits, float edrMaximum);
void UpdateRenderSettings(RenderSettingsYUV16& settings, bool& changed, bool force, bool disabled,
                          StreamPixelFormat pixelFormat, const VideoColorCharacteristics& source,
                          const VideoColorCharacteristics& target, bool toneMapping, float sdrLuminanceNits,
                          float edrMaximum);
void UpdateRenderSettings(RenderSettingsRGB8& settings, bool& changed, bool force, bool disabled,
                          const VideoColorCharacteristics& source, const VideoColorCharacteristics& target,
                          bool toneMapping, float sdrLuminanceNits, float edrMaximum);
void UpdateRenderSettings(RenderSettingsGui& settings, bool& changed, bool force,
                          const VideoColorCharacteristics& target);

size_t GetSettingsBufferSize(RenderSettingsType type);
// False (and nothing created) for a type without a record.
bool CreateSettingsBuffer(const std::shared_ptr<Device>& device, Buffer& buffer, RenderSettingsType type);
RenderSettingsType GetSettingsTypeFromBufferFormat(PixelFormat format);

void CheckSizeOrRecreateTextureBuffers(const std::shared_ptr<Device>& device, Buffer& bufferY, Buffer& bufferU,
                                       Buffer& bufferV, int strideY, int strideU, int strideV, int height,
                                       StreamPixelFormat pixelFormat, bool& recreated);
void CheckSizeOrRecreateTextureBuffers(const std::shared_ptr<Device>& device, Buffer& buffer, int width, int height,
                                       bool& recreated);
// Staging sizes in bytes of the three planes (Y, U, V) of a planar frame.
void GetPlanarBufferSizes(int strideY, int strideU, int strideV, int height, StreamPixelFormat pixelFormat,
                          VkDeviceSize sizes[3]);

void GetPixelFormatChromaResolutionFactors(StreamPixelFormat pixelFormat, unsigned& horizontal, unsigned& vertical);
int GetPixelFormatBitDepth(StreamPixelFormat pixelFormat);

} // namespace RenderUtils
} // namespace Halvoren::Render
