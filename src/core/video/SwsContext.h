#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace Halvoren {

struct SwsContextParameters {
    int sourceWidth = 0;
    int sourceHeight = 0;
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
    bool sourceFullRange = false;
    int targetWidth = 0;
    int targetHeight = 0;
    AVPixelFormat targetFormat = AV_PIX_FMT_NONE;
    bool targetFullRange = false;
    int flags = 0;
    // SWS_CS_* coefficient sets of each side.
    int sourceColorspace = 0;
    int targetColorspace = 0;
};

// A swscale context with its ranges given before it is set up: a range change set only afterwards
// is skipped by swscale's unscaled copy between Y′CbCr layouts. Null when swscale refuses; the
// caller frees it with sws_freeContext.
SwsContext* CreateSwsContext(const SwsContextParameters& parameters);

// swscale's coefficient set (SWS_CS_*) for an H.273 matrix code; BT.709 for codes it has no set for.
int SwsColorspaceForMatrix(int matrix);

} // namespace Halvoren
