/*
 * Feeds AV1 temporal units to dav1d and hands the finished pictures to the registered callback as
 * video frames. Configure opens the dav1d context; Decode copies one input into dav1d's own data
 * and alternates sending with DeliverPictures, which drains the pictures that are ready. A
 * picture's colour, quantizer and bit depth are read first, then its planes are wrapped or copied
 * into a frame buffer. Decoding needs both a configured context and a callback, and Release drops
 * the context but keeps the callback.
 */
#include "codecs/Av1Decoder.h"

#include "log/Logger.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/WrappedYuvBuffer.h"

#include <dav1d/dav1d.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Halvoren::RTC {

namespace {

constexpr const char* kCategory = "VideoDecode";

// The picture as a frame buffer over dav1d's own planes, which come from its picture pool: the buffer
// takes over the picture's reference and keeps it until its last holder lets go, so a steady stream
// copies and allocates no pictures. Monochrome pictures are copied into 4:2:0 with neutral chroma and
// leave the reference with the caller.
scoped_refptr<VideoFrameBuffer> ToBuffer(Dav1dPicture& picture)
{
    const int width = picture.p.w;
    const int height = picture.p.h;
    // dav1d gives one stride for luma and one shared by both chroma planes, so planes 1 and 2 both
    // read entry 1.
    const auto stride = [&](int plane) { return int(picture.stride[plane > 0 ? 1 : 0]); };
    if (picture.p.layout == DAV1D_PIXEL_LAYOUT_I400) {
        // I420 holds 8-bit samples, so a 10-bit monochrome picture has no path here and is
        // reported as unsupported by DeliverPictures.
        if (picture.p.bpc != 8)
            return nullptr;
        auto buffer = I420Buffer::Create(width, height);
        if (!buffer)
            return nullptr;
        const auto* y = static_cast<const uint8_t*>(picture.data[0]);
        for (int row = 0; row < height; ++row)
            std::memcpy(buffer->MutableDataY() + row * buffer->StrideY(), y + ptrdiff_t(row) * stride(0), size_t(width));
        std::fill_n(buffer->MutableDataU(), buffer->StrideU() * buffer->ChromaHeight(), uint8_t(128));
        std::fill_n(buffer->MutableDataV(), buffer->StrideV() * buffer->ChromaHeight(), uint8_t(128));
        return buffer;
    }
    // Checked before the reference moves, so a 12-bit picture returns null and stays with the
    // caller, who still has to unref it.
    if (picture.p.bpc != 8 && picture.p.bpc != 10)
        return nullptr;
    // The heap copy takes the reference and the caller's picture is emptied, so the caller's unref
    // then does nothing. Without the reset the planes would be given back while frames still point
    // to them.
    auto* held = new Dav1dPicture(picture);
    picture = Dav1dPicture {};
    const Dav1dPicture& own = *held;
    const auto ownStride = [&](int plane) { return int(own.stride[plane > 0 ? 1 : 0]); };
    // dav1d_picture_unref gives back the planes only; the struct was allocated here and needs its
    // own delete. The pointer is captured by value because this runs after the function has
    // returned.
    auto release = [held] {
        dav1d_picture_unref(held);
        delete held;
    };
    if (own.p.bpc == 8) {
        const auto* y = static_cast<const uint8_t*>(own.data[0]);
        const auto* u = static_cast<const uint8_t*>(own.data[1]);
        const auto* v = static_cast<const uint8_t*>(own.data[2]);
        switch (own.p.layout) {
        case DAV1D_PIXEL_LAYOUT_I420: return WrapI420Buffer(width, height, y, ownStride(0), u, ownStride(1), v, ownStride(2), release);
        case DAV1D_PIXEL_LAYOUT_I422: return WrapI422Buffer(width, height, y, ownStride(0), u, ownStride(1), v, ownStride(2), release);
        default: return WrapI444Buffer(width, height, y, ownStride(0), u, ownStride(1), v, ownStride(2), release);
        }
    }
    // 16-bit strides in samples.
    const auto* y = static_cast<const uint16_t*>(own.data[0]);
    const auto* u = static_cast<const uint16_t*>(own.data[1]);
    const auto* v = static_cast<const uint16_t*>(own.data[2]);
    // dav1d counts strides in bytes and these samples take two, so 3840 bytes become 1920 samples.
    const int sy = ownStride(0) / 2;
    const int sc = ownStride(1) / 2;
    switch (own.p.layout) {
    case DAV1D_PIXEL_LAYOUT_I420: return WrapI010Buffer(width, height, y, sy, u, sc, v, sc, release);
    case DAV1D_PIXEL_LAYOUT_I422: return WrapI210Buffer(width, height, y, sy, u, sc, v, sc, release);
    default: return WrapI410Buffer(width, height, y, sy, u, sc, v, sc, release);
    }
}

std::optional<ColorSpace> ColourOf(const Dav1dPicture& picture)
{
    const Dav1dSequenceHeader* header = picture.seq_hdr;
    if (!header)
        return std::nullopt;
    // Only when all three codes are unspecified does the header count as silent; one known code is
    // enough to keep the header's colour.
    if (header->pri == DAV1D_COLOR_PRI_UNKNOWN && header->trc == DAV1D_TRC_UNKNOWN && header->mtrx == DAV1D_MC_UNKNOWN)
        return std::nullopt;
    ColorSpace colour;
    // Code points outside what we know stay unspecified.
    colour.set_primaries_from_uint8(uint8_t(header->pri));
    colour.set_transfer_from_uint8(uint8_t(header->trc));
    colour.set_matrix_from_uint8(uint8_t(header->mtrx));
    colour.set_range_from_uint8(uint8_t(header->color_range ? ColorSpace::RangeID::kFull : ColorSpace::RangeID::kLimited));
    if (header->chr == DAV1D_CHR_VERTICAL)
        colour.set_chroma_siting_horizontal_from_uint8(uint8_t(ColorSpace::ChromaSiting::kCollocated));
    else if (header->chr == DAV1D_CHR_COLOCATED) {
        colour.set_chroma_siting_horizontal_from_uint8(uint8_t(ColorSpace::ChromaSiting::kCollocated));
        colour.set_chroma_siting_vertical_from_uint8(uint8_t(ColorSpace::ChromaSiting::kCollocated));
    }
    if (picture.mastering_display || picture.content_light) {
        HdrMetadata hdr;
        if (const auto* md = picture.mastering_display) {
            // Chromaticities in 0.16 fixed point, luminance in 24.8 (maximum) and 18.14 (minimum).
            auto xy = [](const uint16_t p[2]) { return HdrMasteringMetadata::Chromaticity {p[0] / 65536.0f, p[1] / 65536.0f}; };
            hdr.mastering_metadata.primary_r = xy(md->primaries[0]);
            hdr.mastering_metadata.primary_g = xy(md->primaries[1]);
            hdr.mastering_metadata.primary_b = xy(md->primaries[2]);
            hdr.mastering_metadata.white_point = xy(md->white_point);
            // 256000 / 256 gives a maximum of 1000 cd/m2 and 82 / 16384 a minimum of about 0.005;
            // for the chromaticities above, 20493 / 65536 gives about 0.3127.
            hdr.mastering_metadata.luminance_max = float(md->max_luminance) / 256.0f;
            hdr.mastering_metadata.luminance_min = float(md->min_luminance) / 16384.0f;
        }
        if (const auto* cl = picture.content_light) {
            hdr.max_content_light_level = cl->max_content_light_level;
            hdr.max_frame_average_light_level = cl->max_frame_average_light_level;
        }
        // Bad HDR values cost only the metadata; the primaries, transfer, matrix and range set
        // above stay.
        if (hdr.Validate())
            colour.set_hdr_metadata(&hdr);
        else
            LOG(Halvoren::Logger::Warning, kCategory, "%s", "Ignoring out-of-range AV1 HDR metadata");
    }
    return colour;
}

} // namespace

Av1Decoder::~Av1Decoder()
{
    Release();
}

bool Av1Decoder::Configure(const Settings& settings)
{
    // A second Configure must close the old context first, or dav1d_open would overwrite the only
    // pointer to it.
    Release();
    Dav1dSettings s;
    dav1d_default_settings(&s);
    s.n_threads = std::clamp(settings.number_of_cores(), 1, 8);
    s.max_frame_delay = 1; // a picture out for every temporal unit in
    s.all_layers = 0;
    s.logger.callback = nullptr;
    if (const int rc = dav1d_open(&context_, &s); rc < 0) {
        LOG(Halvoren::Logger::Error, kCategory, "dav1d could not start: %s", strerror(-rc));
        context_ = nullptr;
        return false;
    }
    return true;
}

int32_t Av1Decoder::RegisterDecodeCompleteCallback(DecodedImageCallback* callback)
{
    callback_ = callback;
    return WEBRTC_VIDEO_CODEC_OK;
}

int32_t Av1Decoder::Release()
{
    if (context_)
        dav1d_close(&context_);
    context_ = nullptr;
    return WEBRTC_VIDEO_CODEC_OK;
}

VideoDecoder::DecoderInfo Av1Decoder::GetDecoderInfo() const
{
    DecoderInfo info;
    info.implementation_name = "dav1d";
    return info;
}

int32_t Av1Decoder::Decode(const EncodedImage& input, int64_t render_time_ms)
{
    if (!context_ || !callback_)
        return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    if (!input.data() || input.size() == 0)
        return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    Dav1dData data {};
    // dav1d may hold on to the data after the call, so the input is copied into a
    // reference-counted buffer of its own; the caller's image can go as soon as Decode returns.
    uint8_t* bytes = dav1d_data_create(&data, input.size());
    if (!bytes)
        return WEBRTC_VIDEO_CODEC_MEMORY;
    std::memcpy(bytes, input.data(), input.size());
    int32_t result = WEBRTC_VIDEO_CODEC_OK;
    // dav1d takes the rest once its pictures are out; a bound in case it never does.
    for (int attempt = 0; data.sz > 0; ++attempt) {
        if (attempt == 16) {
            LOG(Halvoren::Logger::Warning, kCategory, "%s", "dav1d stopped taking AV1 data");
            // What dav1d has not taken still belongs to this function and must be released on each
            // early return.
            dav1d_data_unref(&data);
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        // When dav1d takes everything, data.sz drops to 0 and the loop ends after one delivery. On
        // EAGAIN data.sz is unchanged, so the next round sends the same bytes again.
        const int rc = dav1d_send_data(context_, &data);
        if (rc < 0 && rc != DAV1D_ERR(EAGAIN)) {
            LOG(Halvoren::Logger::Warning, kCategory, "dav1d refused an AV1 frame: %s", strerror(-rc));
            dav1d_data_unref(&data);
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        // EAGAIN: take the pictures out first, then send the rest.
        result = DeliverPictures(input, render_time_ms);
        if (result != WEBRTC_VIDEO_CODEC_OK) {
            dav1d_data_unref(&data);
            return result;
        }
    }
    return result;
}

int32_t Av1Decoder::DeliverPictures(const EncodedImage& input, int64_t render_time_ms)
{
    for (;;) {
        Dav1dPicture picture {};
        const int rc = dav1d_get_picture(context_, &picture);
        // EAGAIN here means that dav1d needs more input, which is the normal end of the drain.
        if (rc == DAV1D_ERR(EAGAIN))
            return WEBRTC_VIDEO_CODEC_OK;
        if (rc < 0) {
            LOG(Halvoren::Logger::Warning, kCategory, "dav1d could not decode an AV1 frame: %s", strerror(-rc));
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        // Colour, quantizer and depth must be read before ToBuffer, which may empty the picture
        // together with its headers.
        auto colour = ColourOf(picture);
        // yac is the frame's base quantizer index, 0 to 255, so it fits the uint8_t below; -1
        // marks a missing frame header and is passed on as no value.
        const int qp = picture.frame_hdr ? picture.frame_hdr->quant.yac : -1;
        const int bpc = picture.p.bpc;
        auto buffer = ToBuffer(picture);
        // Gives back the reference only when ToBuffer left it here, that is for monochrome and
        // unsupported pictures.
        dav1d_picture_unref(&picture);
        if (!buffer) {
            LOG(Halvoren::Logger::Warning, kCategory, "AV1 picture of %d bits per sample is not supported", bpc);
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        if (!colour)
            colour = input.ColorSpace();
        VideoFrame frame = VideoFrame::Builder()
                               .set_video_frame_buffer(buffer)
                               .set_rtp_timestamp(input.RtpTimestamp())
                               .set_timestamp_ms(render_time_ms)
                               .set_color_space(colour)
                               .build();
        callback_->Decoded(frame, std::nullopt, qp >= 0 ? std::optional<uint8_t>(uint8_t(qp)) : std::nullopt);
    }
}

} // namespace Halvoren::RTC
