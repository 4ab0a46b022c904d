#pragma once

#include "colour/VideoColorCharacteristics.h"
#include "video/VFTPixelFormat.h"
#include "video/VideoFrameBuffer.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct zimg_image_format;

namespace Halvoren {

class ThreadPool;

// Converts one planar picture into another (layout, bit depth, colour characteristics, size), with
// zimg graphs run on bands of 128 target rows (each converted as a part of the whole picture, so its
// filters see the rows around it) on the shared pool and on the calling thread (a picture
// under about VGA size on the calling thread alone; the workers are queued in one batch). Each task
// has its own run of tiles, on the same worker every frame while that worker is free, and takes
// the others' tiles once its own are done. Tiles of one shape share their graphs, and each task
// keeps one temporary block for every tile it takes. Callers
// keep one per stream or device; graphs and buffers are reused while the parameters (and whether
// the planes and rows are 64-byte aligned) stay the same.
// Threads: any thread calls ProcessFrame/ConvertFrame; `mutex` is held for a whole call and guards
// every member; pool tasks and the caller only read the tiles and write disjoint target rows.
// threadPoolMutex guards threadPool only.
class VideoFrameTransformer {
public:
    using Planes = std::array<unsigned char*, 4>;
    using Strides = std::array<int, 4>;
    using ScalingMode = VFTPixelFormatDescriptor::ScalingMode;

    struct Parameters {
        uint32_t sourceWidth = 0;
        uint32_t sourceHeight = 0;
        uint32_t targetWidth = 0;
        uint32_t targetHeight = 0;
        VFTPixelFormat sourceFormat = kVFTPixelFormatNone;
        VFTPixelFormat targetFormat = kVFTPixelFormatNone;
        VideoColorCharacteristics sourceColor;
        VideoColorCharacteristics targetColor;
        ScalingMode scalingMode = VFTPixelFormatDescriptor::kScalingModeStretch;
        bool allowApproximateGamma = false;

        bool operator==(const Parameters& other) const;
    };

    // An intermediate image the transformer owns: 64-byte aligned planes and rows.
    struct AuxiliaryImageBuffer {
        unsigned width = 0;
        unsigned height = 0;
        Planes data{};
        Strides strides{};
    };

    struct FrameTile;

    VideoFrameTransformer();
    ~VideoFrameTransformer();
    VideoFrameTransformer(const VideoFrameTransformer&) = delete;
    VideoFrameTransformer& operator=(const VideoFrameTransformer&) = delete;

    // False without a pool, on bad parameters or when zimg fails; the target is then not written
    // completely.
    bool ProcessFrame(const Parameters& parameters, const Planes& sourcePlanes, const Strides& sourceStrides,
                      Planes& targetPlanes, const Strides& targetStrides);
    // Null for a target format outside 1 to 6 and whenever the conversion fails.
    std::shared_ptr<VideoFrameBuffer> ConvertFrame(const std::shared_ptr<VideoFrameBuffer>& source, int width,
                                                   int height, PixelFormat format,
                                                   const VideoColorCharacteristics& color);

    bool SetUp(const Parameters& parameters, const Planes& sourcePlanes, const Strides& sourceStrides,
               Planes& targetPlanes, const Strides& targetStrides);
    size_t GetLetterBoxByteOffset(const int& stride, const bool& isLuma) const;

    // Number of tiles of the current set-up (for diagnostics and tests).
    size_t GetTileCount() const;

    static void CreateThreadPool();
    static void DestroyThreadPool();
    static std::shared_ptr<ThreadPool> GetThreadPool();

    static VFTPixelFormat GetFrameFormat(PixelFormat format);
    static int GetFramePixelDepth(const VideoFrameBuffer* buffer);
    static void GetFrameSlices(const VideoFrameBuffer* buffer, Planes& planes, Strides& strides);
    static VFTPixelFormatDescriptor GetPixelFormatDescriptor(VFTPixelFormat format);
    static void GetInternalImageDimensionsForFormat(VFTPixelFormat format, unsigned width, unsigned height,
                                                    unsigned& internalWidth, unsigned& internalHeight);
    static void GetIntermediateImageDimensions(unsigned sourceWidth, unsigned sourceHeight, unsigned targetWidth,
                                               unsigned targetHeight, ScalingMode mode, unsigned& width,
                                               unsigned& height);
    static void SetUpZimgFormat(VFTPixelFormat format, const VideoColorCharacteristics& color,
                                zimg_image_format& zimgFormat);
    // `range` is a zimg pixel range: -1 internal, 0 limited, 1 full.
    static void AllocateImageBuffer(VFTPixelFormat format, int range, AuxiliaryImageBuffer& buffer);
    static void DeallocateImageBuffer(AuxiliaryImageBuffer& buffer);
    static void SetBlackFrame(VFTPixelFormat format, int range, const AuxiliaryImageBuffer& buffer);
    static std::array<uint16_t, 3> GetBlackSample(VFTPixelFormat format, int range);
    static void CopyPlane(const unsigned char* source, int sourceStride, unsigned char* target, int targetStride,
                          VFTPixelFormat format, unsigned width, unsigned height, bool isLuma);

    static const std::map<VFTPixelFormat, VFTPixelFormatDescriptor> pixelFormatDescriptors;
    static constexpr int instructionType = 64;

private:
    struct TaskContext;
    static void ProcessFrameTask(TaskContext& context, unsigned taskIndex);
    // The picture's first column and row in a plane of the target (in that plane's samples): the
    // target intermediate is centred in the target.
    void GetPictureOffset(bool isLuma, unsigned& column, unsigned& row) const;
    // Where the picture goes in the caller's planes when it passes through the target intermediate.
    void PlacePicture(const Planes& targetPlanes, const Strides& targetStrides, TaskContext& context) const;
    void FreeTiles();

    bool ready_ = false;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<FrameTile>> tiles_;
    AuxiliaryImageBuffer sourceIntermediate_;
    AuxiliaryImageBuffer targetIntermediate_;
    Parameters parameters_;
    // Whether the last set-up's planes or strides were not multiples of instructionType.
    bool sourceMisaligned_ = false;
    bool targetMisaligned_ = false;
    // Float RGB scratch of each task when a gamma-2.6 side needs extra stages.
    std::vector<AuxiliaryImageBuffer> stageScratch_;
    // Each task's band of the target format, for tiles that make rows beyond their own.
    std::vector<AuxiliaryImageBuffer> outputBands_;
    unsigned stageCount_ = 1;
    // Pool task records and zimg temporary blocks reused every frame (the pool would otherwise
    // allocate one record per task).
    struct TaskRecords;
    TaskRecords& TaskState();
    std::unique_ptr<TaskRecords> taskRecords_;

    static std::shared_ptr<ThreadPool> threadPool;
    static std::mutex threadPoolMutex;
};

int GetZimgMatrix(LumaChromaMatrix matrix);
int GetZimgTransfer(TransferCharacteristic transfer);
int GetZimgPrimaries(ColorSpacePrimaries primaries);
int GetZimgRange(VideoRange range);

} // namespace Halvoren
