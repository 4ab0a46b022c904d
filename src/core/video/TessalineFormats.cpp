#include "video/TessalineFormats.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <array>

namespace Tessaline::Detail {

namespace {

// One row per code taken; add a row (and the unpack or pack step it needs) to take another code.
const std::array kFormats = {
    FormatEntry{kPixelFormatBGRA8, AV_PIX_FMT_BGRA, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatARGB8, AV_PIX_FMT_ARGB, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatYUV420P8, AV_PIX_FMT_YUV420P, 3, 1, 1, {1, 1}},
    FormatEntry{kPixelFormatYUV422P8, AV_PIX_FMT_YUV422P, 3, 1, 0, {1, 1}},
    FormatEntry{kPixelFormatYUV444P8, AV_PIX_FMT_YUV444P, 3, 0, 0, {1, 1}},
    FormatEntry{kPixelFormatNV12, AV_PIX_FMT_NV12, 2, 1, 1, {1, 2}},
    FormatEntry{kPixelFormatUYVY, AV_PIX_FMT_UYVY422, 1, 0, 0, {2, 0}},
    FormatEntry{kPixelFormatX2RGB10, AV_PIX_FMT_X2RGB10LE, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatX2BGR10, AV_PIX_FMT_X2BGR10LE, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatYUV420P10, AV_PIX_FMT_YUV420P10LE, 3, 1, 1, {2, 2}},
    FormatEntry{kPixelFormatYUV422P10, AV_PIX_FMT_YUV422P10LE, 3, 1, 0, {2, 2}},
    FormatEntry{kPixelFormatYUV444P10, AV_PIX_FMT_YUV444P10LE, 3, 0, 0, {2, 2}},
    FormatEntry{kPixelFormatP410, AV_PIX_FMT_P410LE, 2, 0, 0, {2, 4}},
};

} // namespace

const FormatEntry* FindFormat(uint32_t code)
{
    for (const auto& entry : kFormats)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

int SwsCoefficientsForMatrix(uint32_t matrix)
{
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

} // namespace Tessaline::Detail
