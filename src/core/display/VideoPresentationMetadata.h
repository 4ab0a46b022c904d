#pragma once

#include <cstdint>

#include <QWindow>

#include "colour/VideoColorCharacteristics.h"
#include "render/RenderUtils.h"

namespace Halvoren {

// What a video window shows (source) against how it presents it (display), for the stream
// information panel. A plain value.
struct VideoPresentationMetadata {
    float sourceFrameRate = 0.0f;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t sourceBitDepth = 0;
    int32_t sourceChromaSubsampling = 0;
    ColorSpacePrimaries sourceColorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    TransferCharacteristic sourceTransferCharacteristic = TransferCharacteristic::Unspecified;
    float displayFrameRate = 0.0f;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    int32_t displayBitDepth = 0;
    int32_t displayChromaSubsampling = 0;
    ColorSpacePrimaries displayColorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    TransferCharacteristic displayTransferCharacteristic = TransferCharacteristic::Unspecified;

    // Field by field; a NaN frame rate equals nothing.
    bool operator==(const VideoPresentationMetadata&) const = default;
};

// Every video window can say in which frame format and colour it renders.
class VideoFrameMetadataProvider {
public:
    virtual ~VideoFrameMetadataProvider() = default;
    virtual Render::VideoFrameFormat GetRenderFrameFormat() const = 0;
    virtual VideoColorCharacteristics GetRenderColorCharacteristics() const = 0;
};

} // namespace Halvoren

Q_DECLARE_INTERFACE(Halvoren::VideoFrameMetadataProvider, "VideoFrameMetadataProvider")

namespace Halvoren {

// The window base of the GUI's video windows; code holding only the QObject reaches the provider
// through qobject_cast<VideoFrameMetadataProvider*>.
class VideoFrameMetadataProvidingWindow : public QWindow, public VideoFrameMetadataProvider {
    Q_OBJECT
    Q_INTERFACES(Halvoren::VideoFrameMetadataProvider)

public:
    using QWindow::QWindow;
};

} // namespace Halvoren
