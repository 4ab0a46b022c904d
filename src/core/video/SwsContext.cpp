/*
 * Builds swscale contexts from one parameter struct and maps matrix codes to swscale's coefficient
 * sets. Options go in first, then sws_init_context runs, and the colour details follow on the
 * initialised context; a failure in the first two stages frees the context and yields null.
 */
#include "video/SwsContext.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Halvoren {

SwsContext* CreateSwsContext(const SwsContextParameters& p)
{
    SwsContext* context = sws_alloc_context();
    if (!context)
        return nullptr;
    const bool set = av_opt_set_int(context, "srcw", p.sourceWidth, 0) >= 0
        && av_opt_set_int(context, "srch", p.sourceHeight, 0) >= 0
        && av_opt_set_int(context, "src_format", p.sourceFormat, 0) >= 0
        && av_opt_set_int(context, "src_range", p.sourceFullRange ? 1 : 0, 0) >= 0
        && av_opt_set_int(context, "dstw", p.targetWidth, 0) >= 0
        && av_opt_set_int(context, "dsth", p.targetHeight, 0) >= 0
        && av_opt_set_int(context, "dst_format", p.targetFormat, 0) >= 0
        && av_opt_set_int(context, "dst_range", p.targetFullRange ? 1 : 0, 0) >= 0
        && av_opt_set_int(context, "sws_flags", p.flags, 0) >= 0;
    if (!set || p.sourceWidth <= 0 || p.sourceHeight <= 0 || p.targetWidth <= 0 || p.targetHeight <= 0
        || sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
    // leaves the colours unadjusted.
    sws_setColorspaceDetails(context, sws_getCoefficients(p.sourceColorspace), p.sourceFullRange ? 1 : 0,
                             sws_getCoefficients(p.targetColorspace), p.targetFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return context;
}

int SwsColorspaceForMatrix(int matrix)
{
    // Code 0 (identity) and code 2 (unspecified) take the default branch too.
    switch (matrix) {
    case 4:
        return SWS_CS_FCC;
    case 5:
    case 6:
        return SWS_CS_ITU601;
    case 7:
        return SWS_CS_SMPTE240M;
    case 9:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_ITU709;
    }
}

} // namespace Halvoren
