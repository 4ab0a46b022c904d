#include "rtc/codecs/VpxCodecs.h"

#include "log/Logger.h"
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/WrappedYuvBuffer.h"
#include "rtc/gst/GstUtils.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <string>

namespace Halvoren::RTC {

namespace {

constexpr const char* kCategory = "Codec";
// A frame's output comes as soon as the element has done its work; the limit only keeps a stuck
// element from holding the codec's thread for good. It is generous: on a machine whose cores are all
// busy, an encoder's first frame (its set-up included) has taken more than two seconds.
constexpr GstClockTime kPullTimeout = 10 * GST_SECOND;
// The largest key frame, in frames' worth of the target bitrate (at 30 a second, 0.3 s of it).
constexpr int kKeyFrameFrames = 9;

// appsrc → element → appsink, driven synchronously: one buffer in, its output out. Building a chain is
// where a codec first touches GStreamer, so it initialises GStreamer before any caps exist: a codec may
// be made before any peer connection.
class Chain {
public:
    bool Build(const char* element, const std::string& inputCaps)
    {
        if (!Gst::EnsureInitialized())
            return false;
        pipeline_ = gst_pipeline_new(nullptr);
        gst_object_ref_sink(pipeline_);
        appsrc_ = gst_element_factory_make("appsrc", nullptr);
        codec_ = gst_element_factory_make(element, nullptr);
        appsink_ = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_caps_from_string(inputCaps.c_str());
        if (!appsrc_ || !codec_ || !appsink_ || !caps) {
            // Elements not yet in the bin are floating: sink and drop them.
            for (GstElement* loose : {appsrc_, codec_, appsink_})
                if (loose)
                    gst_object_unref(gst_object_ref_sink(loose));
            appsrc_ = codec_ = appsink_ = nullptr;
            if (caps)
                gst_caps_unref(caps);
            return false;
        }
        g_object_set(appsrc_, "caps", caps, "format", GST_FORMAT_TIME, "block", FALSE, nullptr);
        gst_caps_unref(caps);
        g_object_set(appsink_, "sync", FALSE, "max-buffers", 8u, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), appsrc_, codec_, appsink_, nullptr);
        if (!gst_element_link_many(appsrc_, codec_, appsink_, nullptr))
            return false;
        return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    ~Chain()
    {
        if (pipeline_) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
        }
    }
    GstElement* codec() const { return codec_; }
    GstElement* appsrc() const { return appsrc_; }
    bool Push(GstBuffer* buffer) { return gst_app_src_push_buffer(GST_APP_SRC(appsrc_), buffer) == GST_FLOW_OK; }
    GstSample* Pull(GstClockTime timeout) { return gst_app_sink_try_pull_sample(GST_APP_SINK(appsink_), timeout); }

private:
    GstElement* pipeline_ = nullptr;
    GstElement* appsrc_ = nullptr;
    GstElement* codec_ = nullptr;
    GstElement* appsink_ = nullptr;
};

// libvpx's encoder threads wait on each other's rows by spinning, so a thread pays only for large
// frames and with cores to spare; on a busy machine the waiting burns more than the thread saves.
// Beyond 1080p one thread cannot keep up at all, so such pictures take every core up to eight.
// VP8's threads wait for each other by spinning outright: on a machine whose cores are busy with other
// work, 1080p took 75 ms a frame on 3 threads against 13 ms on one, so VP8 keeps to one up to 1080p.
int EncoderThreads(const VideoCodec& codec, int cores)
{
    const int pixels = int(codec.width) * int(codec.height);
    if (pixels > 1920 * 1080)
        return std::clamp(cores, 1, 8);
    if (codec.codecType == kVideoCodecVP8)
        return 1;
    if (pixels >= 1920 * 1080 && cores > 8)
        return 8;
    if (pixels > 1280 * 960 && cores >= 6)
        return 3;
    if (pixels > 640 * 480 && cores >= 3)
        return 2;
    return 1;
}

// VP9 threads share a frame by tile columns (row-mt adds rows within them), and so do the receiver's
// decoder threads: as many columns as the width allows, a column being at least 256 pixels wide (log2,
// as vp9enc takes it): 8 at 2160p, one per encoder thread, and 4 at 1080p.
int TileColumnsLog2(int width)
{
    int log2 = 0;
    while (log2 < 6 && (256 << (log2 + 1)) <= width)
        ++log2;
    return log2;
}

// libvpx's real-time speed. Above 1080p VP9 takes speed 9: at 2160p 10-bit it costs about a third
// less CPU a frame than 8 (34 against 52 ms on one thread here), which is what lets 30 frames a
// second fit in eight cores; smaller pictures keep 8, whose quality is the better at their bitrates.
int CpuUsed(const VideoCodec& codec, bool vp9)
{
    if (!vp9)
        return 10;
    return int(codec.width) * int(codec.height) > 1920 * 1080 ? 9 : 8;
}

class VpxEncoder final : public VideoEncoder {
public:
    VpxEncoder(bool vp9, bool highBitDepth, bool fullChroma)
        : vp9_(vp9), format_(!vp9          ? GST_VIDEO_FORMAT_I420
                             : highBitDepth ? (fullChroma ? GST_VIDEO_FORMAT_Y444_10LE : GST_VIDEO_FORMAT_I420_10LE)
                                            : (fullChroma ? GST_VIDEO_FORMAT_Y444 : GST_VIDEO_FORMAT_I420))
    {
    }

    int InitEncode(const VideoCodec* codec, const Settings& settings) override
    {
        if (!codec || codec->width == 0 || codec->height == 0)
            return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
        codec_ = *codec;
        chain_ = std::make_unique<Chain>();
        // vp9enc writes the profile its input asks for: 4:4:4 makes 1, 10-bit 2, both 3.
        const std::string caps = std::string("video/x-raw,format=") + gst_video_format_to_string(format_) +
                                 ",width=" + std::to_string(codec->width) + ",height=" + std::to_string(codec->height) +
                                 ",framerate=0/1";
        if (!chain_->Build(vp9_ ? "vp9enc" : "vp8enc", caps)) {
            chain_.reset();
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        const int threads = EncoderThreads(*codec, settings.number_of_cores);
        g_object_set(chain_->codec(), "deadline", gint64(1), "lag-in-frames", 0, "error-resilient", 1,
                     "keyframe-max-dist", 3000, "threads", threads, "cpu-used", CpuUsed(*codec, vp9_),
                     "target-bitrate", int(std::max(1u, codec->startBitrate) * 1000), nullptr);
        gst_util_set_object_arg(G_OBJECT(chain_->codec()), "end-usage", "cbr");
        // Key frames only when asked (the first, a receiver's request, a lossy link's refresh, a new size):
        // one the encoder places itself at a cut in the picture is several frames' worth, and on a narrow
        // link it stands in the queue while every receiver still has the frames it would replace.
        gst_util_set_object_arg(G_OBJECT(chain_->codec()), "keyframe-mode", "disabled");
        // The rate control's model of the link: libvpx's own defaults (a 6 s buffer, 100 % overshoot,
        // key frames of any size) let it send well above the target for seconds after a drop in it,
        // or a key frame dozens of frames large, and a narrow link's queue took all of it. A second of
        // buffer and 15 % overshoot follow the target within a few frames; a key frame is at most
        // kKeyFrameFrames frames' worth of the target, which the pacer lets go in a tenth of a second.
        g_object_set(chain_->codec(), "buffer-size", 1000, "buffer-initial-size", 500, "buffer-optimal-size", 600,
                     "undershoot", 100, "overshoot", 15, "max-intra-bitrate", kKeyFrameFrames * 100, nullptr);
        if (vp9_)
            g_object_set(chain_->codec(), "row-mt", TRUE, "tile-columns", TileColumnsLog2(codec->width),
                         nullptr);
        return WEBRTC_VIDEO_CODEC_OK;
    }

    // The planes of a frame as the encoder's input without a copy: one memory per plane, each holding a
    // reference to the frame's buffer, and a video meta with the planes' offsets and strides.
    template <typename Pixel, class Planes>
    static GstBuffer* WrapPlanes(const Planes& planes, GstVideoFormat format)
    {
        GstBuffer* buffer = gst_buffer_new();
        const Pixel* data[3] = {planes.DataY(), planes.DataU(), planes.DataV()};
        const int strides[3] = {planes.StrideY(), planes.StrideU(), planes.StrideV()};
        const int rows[3] = {planes.height(), planes.ChromaHeight(), planes.ChromaHeight()};
        const int columns[3] = {planes.width(), planes.ChromaWidth(), planes.ChromaWidth()};
        gsize offsets[GST_VIDEO_MAX_PLANES] = {};
        gint byteStrides[GST_VIDEO_MAX_PLANES] = {};
        gsize offset = 0;
        for (int i = 0; i < 3; ++i) {
            // Up to the end of the last row's samples: a view's plane may end there.
            const gsize size = (gsize(strides[i]) * (rows[i] - 1) + gsize(columns[i])) * sizeof(Pixel);
            planes.AddRef();
            gst_buffer_append_memory(buffer, gst_memory_new_wrapped(
                                                 GST_MEMORY_FLAG_READONLY, const_cast<Pixel*>(data[i]), size, 0, size,
                                                 const_cast<Planes*>(&planes),
                                                 [](gpointer owner) { static_cast<const Planes*>(owner)->Release(); }));
            offsets[i] = offset;
            byteStrides[i] = strides[i] * int(sizeof(Pixel));
            offset += size;
        }
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, format, guint(planes.width()),
                                       guint(planes.height()), 3, offsets, byteStrides);
        return buffer;
    }

    // The picture converted to the encoder's input format, laid out as GStreamer lays it out. A source
    // of less chroma or fewer bits is widened; one of more is first reduced to 8-bit 4:2:0.
    static GstBuffer* ConvertedBuffer(GstVideoFormat format, VideoFrameBuffer& source)
    {
        const int w = source.width(), h = source.height();
        GstVideoInfo info;
        gst_video_info_set_format(&info, format, guint(w), guint(h));
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            return nullptr;
        }
        uint8_t* d[3];
        int s[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
            s[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
        }
        auto* d16 = reinterpret_cast<uint16_t**>(d);
        const int s16[3] = {s[0] / 2, s[1] / 2, s[2] / 2};
        const auto type = source.type();
        bool done = true;
        switch (format) {
        case GST_VIDEO_FORMAT_Y444:
            if (const auto* p = type == VideoFrameBuffer::Type::kI444 ? source.GetI444() : nullptr)
                libyuv::I444Copy(p->DataY(), p->StrideY(), p->DataU(), p->StrideU(), p->DataV(), p->StrideV(), d[0], s[0],
                                 d[1], s[1], d[2], s[2], w, h);
            else if (const auto* q = type == VideoFrameBuffer::Type::kI422 ? source.GetI422() : nullptr)
                libyuv::I422ToI444(q->DataY(), q->StrideY(), q->DataU(), q->StrideU(), q->DataV(), q->StrideV(), d[0],
                                   s[0], d[1], s[1], d[2], s[2], w, h);
            else
                done = false;
            break;
        case GST_VIDEO_FORMAT_I420_10LE:
            if (const auto* p = type == VideoFrameBuffer::Type::kI010 ? source.GetI010() : nullptr)
                libyuv::I010Copy(p->DataY(), p->StrideY(), p->DataU(), p->StrideU(), p->DataV(), p->StrideV(), d16[0],
                                 s16[0], d16[1], s16[1], d16[2], s16[2], w, h);
            else
                done = false;
            break;
        case GST_VIDEO_FORMAT_Y444_10LE:
            if (const auto* p = type == VideoFrameBuffer::Type::kI410 ? source.GetI410() : nullptr) {
                libyuv::CopyPlane_16(p->DataY(), p->StrideY(), d16[0], s16[0], w, h);
                libyuv::CopyPlane_16(p->DataU(), p->StrideU(), d16[1], s16[1], w, h);
                libyuv::CopyPlane_16(p->DataV(), p->StrideV(), d16[2], s16[2], w, h);
            } else if (const auto* q = type == VideoFrameBuffer::Type::kI210 ? source.GetI210() : nullptr) {
                libyuv::I210ToI410(q->DataY(), q->StrideY(), q->DataU(), q->StrideU(), q->DataV(), q->StrideV(), d16[0],
                                   s16[0], d16[1], s16[1], d16[2], s16[2], w, h);
            } else if (const auto* r = type == VideoFrameBuffer::Type::kI010 ? source.GetI010() : nullptr) {
                libyuv::I010ToI410(r->DataY(), r->StrideY(), r->DataU(), r->StrideU(), r->DataV(), r->StrideV(), d16[0],
                                   s16[0], d16[1], s16[1], d16[2], s16[2], w, h);
            } else {
                done = false;
            }
            break;
        default:
            done = false;
            break;
        }
        if (!done) {
            // From 8-bit 4:2:0, widened as the format needs.
            const auto i420 = source.ToI420();
            if (!i420) {
                gst_video_frame_unmap(&frame);
                gst_buffer_unref(buffer);
                return nullptr;
            }
            const uint8_t *y = i420->DataY(), *u = i420->DataU(), *v = i420->DataV();
            const int sy = i420->StrideY(), su = i420->StrideU(), sv = i420->StrideV();
            switch (format) {
            case GST_VIDEO_FORMAT_Y444:
                libyuv::I420ToI444(y, sy, u, su, v, sv, d[0], s[0], d[1], s[1], d[2], s[2], w, h);
                break;
            case GST_VIDEO_FORMAT_I420_10LE:
                libyuv::I420ToI010(y, sy, u, su, v, sv, d16[0], s16[0], d16[1], s16[1], d16[2], s16[2], w, h);
                break;
            case GST_VIDEO_FORMAT_Y444_10LE: {
                const auto ten = I010Buffer::Create(w, h);
                libyuv::I420ToI010(y, sy, u, su, v, sv, ten->MutableDataY(), ten->StrideY(), ten->MutableDataU(),
                                   ten->StrideU(), ten->MutableDataV(), ten->StrideV(), w, h);
                libyuv::I010ToI410(ten->DataY(), ten->StrideY(), ten->DataU(), ten->StrideU(), ten->DataV(), ten->StrideV(),
                                   d16[0], s16[0], d16[1], s16[1], d16[2], s16[2], w, h);
                break;
            }
            default:
                libyuv::I420Copy(y, sy, u, su, v, sv, d[0], s[0], d[1], s[1], d[2], s[2], w, h);
                break;
            }
        }
        gst_video_frame_unmap(&frame);
        return buffer;
    }

    // The encoder's input for a frame: its own planes where they are in the encoder's format already,
    // else a conversion.
    static GstBuffer* InputBuffer(GstVideoFormat format, const scoped_refptr<VideoFrameBuffer>& source)
    {
        switch (format) {
        case GST_VIDEO_FORMAT_I420:
            if (const auto* planes = source->GetI420())
                return WrapPlanes<uint8_t>(*planes, format);
            break;
        case GST_VIDEO_FORMAT_Y444:
            if (const auto* planes = source->GetI444())
                return WrapPlanes<uint8_t>(*planes, format);
            break;
        case GST_VIDEO_FORMAT_I420_10LE:
            if (const auto* planes = source->GetI010())
                return WrapPlanes<uint16_t>(*planes, format);
            break;
        case GST_VIDEO_FORMAT_Y444_10LE:
            if (const auto* planes = source->GetI410())
                return WrapPlanes<uint16_t>(*planes, format);
            break;
        default:
            break;
        }
        return ConvertedBuffer(format, *source);
    }

    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback* callback) override
    {
        callback_ = callback;
        return WEBRTC_VIDEO_CODEC_OK;
    }

    int32_t Release() override
    {
        chain_.reset();
        return WEBRTC_VIDEO_CODEC_OK;
    }

    int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>* frame_types) override
    {
        if (!chain_ || !callback_)
            return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
        const auto source = frame.video_frame_buffer();
        if (!source || source->width() != codec_.width || source->height() != codec_.height)
            return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
        const bool key = frame_types && !frame_types->empty() && (*frame_types)[0] == VideoFrameType::kVideoFrameKey;
        if (key) {
            GstPad* pad = gst_element_get_static_pad(chain_->codec(), "sink");
            gst_pad_send_event(pad, gst_video_event_new_downstream_force_key_unit(GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE,
                                                                                    GST_CLOCK_TIME_NONE, TRUE, 0));
            gst_object_unref(pad);
        }
        const int w = source->width(), h = source->height();
        GstBuffer* buffer = InputBuffer(format_, source);
        if (!buffer)
            return WEBRTC_VIDEO_CODEC_ERROR;
        GST_BUFFER_PTS(buffer) = GstClockTime(frameCount_++) * GST_SECOND / 30;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        if (!chain_->Push(buffer))
            return WEBRTC_VIDEO_CODEC_ERROR;
        GstSample* sample = chain_->Pull(kPullTimeout);
        if (!sample)
            return WEBRTC_VIDEO_CODEC_ERROR;
        GstBuffer* out = gst_sample_get_buffer(sample);
        GstMapInfo outMap;
        if (!out || !gst_buffer_map(out, &outMap, GST_MAP_READ)) {
            gst_sample_unref(sample);
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        EncodedImage image;
        image.SetEncodedData(EncodedImageBuffer::Create(outMap.data, outMap.size));
        gst_buffer_unmap(out, &outMap);
        image._encodedWidth = uint32_t(w);
        image._encodedHeight = uint32_t(h);
        image.SetFrameType(GST_BUFFER_FLAG_IS_SET(out, GST_BUFFER_FLAG_DELTA_UNIT) ? VideoFrameType::kVideoFrameDelta
                                                                                   : VideoFrameType::kVideoFrameKey);
        image.SetRtpTimestamp(frame.rtp_timestamp());
        image.capture_time_ms_ = frame.render_time_ms();
        image.rotation_ = frame.rotation();
        image.SetColorSpace(frame.color_space());
        gst_sample_unref(sample);
        CodecSpecificInfo info;
        info.codecType = vp9_ ? kVideoCodecVP9 : kVideoCodecVP8;
        callback_->OnEncodedImage(image, &info);
        return WEBRTC_VIDEO_CODEC_OK;
    }

    void SetRates(const RateControlParameters& parameters) override
    {
        if (chain_ && parameters.bitrate.get_sum_bps() > 0)
            g_object_set(chain_->codec(), "target-bitrate", int(parameters.bitrate.get_sum_bps()), nullptr);
    }

    EncoderInfo GetEncoderInfo() const override
    {
        EncoderInfo info;
        info.implementation_name = vp9_ ? "gst-vp9enc" : "gst-vp8enc";
        info.has_trusted_rate_controller = true;
        info.preferred_pixel_formats = {VideoFrameBuffer::Type::kI420};
        return info;
    }

private:
    const bool vp9_;
    const GstVideoFormat format_;
    VideoCodec codec_;
    std::unique_ptr<Chain> chain_;
    EncodedImageCallback* callback_ = nullptr;
    uint64_t frameCount_ = 0;
};

class VpxDecoder final : public VideoDecoder {
public:
    explicit VpxDecoder(bool vp9) : vp9_(vp9) {}

    bool Configure(const Settings& settings) override
    {
        chain_ = std::make_unique<Chain>();
        // vpxdec copies each picture out of libvpx into a buffer of its output pool, which takes it back
        // once the frame's last holder lets go: a steady stream allocates nothing. (Handing out libvpx's
        // own buffers instead would save that copy, but vpxdec's pool then discards every buffer a frame
        // still shares when libvpx lets go of it, and allocates a new one per picture.)
        const bool ok = chain_->Build(vp9_ ? "vp9dec" : "vp8dec", vp9_ ? "video/x-vp9" : "video/x-vp8");
        if (!ok) {
            chain_.reset();
            return false;
        }
        // libvpx decodes VP9 tile columns and VP8 token partitions in parallel; idle threads only wait.
        g_object_set(chain_->codec(), "threads", std::clamp(settings.number_of_cores(), 1, 8), nullptr);
        return true;
    }

    int32_t Decode(const EncodedImage& image, int64_t) override
    {
        if (!chain_ || !callback_)
            return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
        if (!image.data() || image.size() == 0)
            return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
        GstBuffer* buffer = gst_buffer_new_memdup(image.data(), image.size());
        GST_BUFFER_PTS(buffer) = GstClockTime(count_++) * GST_SECOND / 30;
        if (!image.IsKey())
            GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        if (!chain_->Push(buffer))
            return WEBRTC_VIDEO_CODEC_ERROR;
        GstSample* sample = chain_->Pull(kPullTimeout);
        if (!sample)
            return WEBRTC_VIDEO_CODEC_ERROR;
        GstVideoInfo info;
        GstBuffer* out = gst_sample_get_buffer(sample);
        // The picture stays mapped, and the pool's buffer ours, until the frame's last holder lets go.
        auto* mapped = new GstVideoFrame;
        if (!out || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            || !gst_video_frame_map(mapped, &info, out, GST_MAP_READ)) {
            delete mapped;
            gst_sample_unref(sample);
            return WEBRTC_VIDEO_CODEC_ERROR;
        }
        gst_sample_unref(sample);
        auto release = [mapped] {
            gst_video_frame_unmap(mapped);
            delete mapped;
        };
        scoped_refptr<VideoFrameBuffer> result;
        const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
        auto plane = [&](int i) { return static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(mapped, i)); };
        auto plane16 = [&](int i) { return static_cast<const uint16_t*>(GST_VIDEO_FRAME_PLANE_DATA(mapped, i)); };
        auto stride = [&](int i) { return GST_VIDEO_FRAME_PLANE_STRIDE(mapped, i); };
        switch (GST_VIDEO_INFO_FORMAT(&info)) {
        case GST_VIDEO_FORMAT_I420:
            result = WrapI420Buffer(w, h, plane(0), stride(0), plane(1), stride(1), plane(2), stride(2), release);
            break;
        case GST_VIDEO_FORMAT_Y444:
            result = WrapI444Buffer(w, h, plane(0), stride(0), plane(1), stride(1), plane(2), stride(2), release);
            break;
        case GST_VIDEO_FORMAT_I420_10LE:
            result = WrapI010Buffer(w, h, plane16(0), stride(0) / 2, plane16(1), stride(1) / 2, plane16(2),
                                    stride(2) / 2, release);
            break;
        case GST_VIDEO_FORMAT_Y42B:
            result = WrapI422Buffer(w, h, plane(0), stride(0), plane(1), stride(1), plane(2), stride(2), release);
            break;
        case GST_VIDEO_FORMAT_I422_10LE:
            result = WrapI210Buffer(w, h, plane16(0), stride(0) / 2, plane16(1), stride(1) / 2, plane16(2),
                                    stride(2) / 2, release);
            break;
        case GST_VIDEO_FORMAT_Y444_10LE:
            result = WrapI410Buffer(w, h, plane16(0), stride(0) / 2, plane16(1), stride(1) / 2, plane16(2),
                                    stride(2) / 2, release);
            break;
        default:
            LOG(Halvoren::Logger::Error, kCategory, "Unsupported decoded format %s",
                gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)));
            release();
            break;
        }
        if (!result)
            return WEBRTC_VIDEO_CODEC_ERROR;
        // A VP8 picture carries no colour description, so the decoder's colorimetry is only GStreamer's
        // guess by size; the frame is left without colour, and the publisher's announcement applies.
        auto colour = image.ColorSpace() ? image.ColorSpace()
                      : vp9_             ? Gst::ColourFromColorimetry(info.colorimetry)
                                         : std::nullopt;
        VideoFrame frame = VideoFrame::Builder()
                               .set_video_frame_buffer(result)
                               .set_rtp_timestamp(image.RtpTimestamp())
                               .set_color_space(colour)
                               .set_rotation(image.rotation_)
                               .build();
        callback_->Decoded(frame);
        return WEBRTC_VIDEO_CODEC_OK;
    }

    int32_t RegisterDecodeCompleteCallback(DecodedImageCallback* callback) override
    {
        callback_ = callback;
        return WEBRTC_VIDEO_CODEC_OK;
    }
    int32_t Release() override
    {
        chain_.reset();
        return WEBRTC_VIDEO_CODEC_OK;
    }
    DecoderInfo GetDecoderInfo() const override { return {vp9_ ? "gst-vp9dec" : "gst-vp8dec", false}; }

private:
    const bool vp9_;
    std::unique_ptr<Chain> chain_;
    DecodedImageCallback* callback_ = nullptr;
    uint64_t count_ = 0;
};

} // namespace

std::unique_ptr<VideoEncoder> CreateVpxEncoder(bool vp9, bool highBitDepth, bool fullChroma)
{
    return std::make_unique<VpxEncoder>(vp9, highBitDepth, fullChroma);
}

std::unique_ptr<VideoDecoder> CreateVpxDecoder(bool vp9)
{
    return std::make_unique<VpxDecoder>(vp9);
}

} // namespace Halvoren::RTC
