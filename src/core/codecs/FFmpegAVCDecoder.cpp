/*
 * Decodes H.264 pictures into memory drawn from a buffer pool and hands that same memory on as a
 * video frame. Configure builds the FFmpeg context and stores this object in its opaque field,
 * through which the static allocator AVGetBuffer2 finds the pool. Decode feeds one packet; while
 * FFmpeg works on it, the allocator attaches a heap-made VideoFrame to the picture's AVBuffer.
 * Decode then reads that frame back, takes its own reference to the pool buffer, wraps the visible
 * planes and calls the registered callback. Release frees the context and the reusable AVFrame,
 * and frames already handed on keep their memory through their own references.
 */
#include "codecs/FFmpegAVCDecoder.h"

#include <memory>

#include "log/Logger.h"
#include "rtc/video/ColorSpace.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I444Buffer.h"
#include "rtc/video/PlanarView.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/video/VideoFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include <climits>
#include <cstring>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "VideoDecode";
// The largest picture any H.264 level allows (level 6.2: 139264 macroblocks); a stream asking for more
// is not one we can be sent, and would only make us allocate and zero hundreds of megabytes.
constexpr int64_t kMaxMacroblocks = 139264;

// A decoded picture's visible part, wrapped around the planes of the pool buffer FFmpeg wrote into; the
// pool buffer stays in use while this view lives.
template <class Interface, typename Pixel>
class PooledPlanes : public RTC::PlanarView<Interface, Pixel> {
public:
    PooledPlanes(int width, int height, const Pixel* y, int stride_y, const Pixel* u, int stride_u, const Pixel* v,
                 int stride_v, RTC::scoped_refptr<RTC::VideoFrameBuffer> pooled)
        : RTC::PlanarView<Interface, Pixel>(width, height, y, stride_y, u, stride_u, v, stride_v),
          pooled_(std::move(pooled))
    {
    }

protected:
    // The pool buffer converts; crop it to the visible part first.
    RTC::scoped_refptr<RTC::I420BufferInterface> VisibleToI420()
    {
        // The pool buffer has the aligned size FFmpeg decodes into, which can exceed the picture:
        // rows 1080 to 1087 of a 1088-row buffer are padding and must not reach the converted
        // image. Source and target sizes are equal, so this crops without scaling. The this-> is
        // needed because the base class depends on template parameters.
        const int width = this->width();
        const int height = this->height();
        auto visible = pooled_->CropAndScale(0, 0, width, height, width, height);
        return visible ? visible->ToI420() : nullptr;
    }

private:
    // The plane pointers held by the base are raw, so this reference alone ties their memory to
    // the life of the view.
    const RTC::scoped_refptr<RTC::VideoFrameBuffer> pooled_;
};

// Adds the conversion for the five layouts other than 8-bit 4:2:0; PooledI420 uses the plain base
// instead.
template <class Interface, typename Pixel>
class PooledPlanesConvertible : public PooledPlanes<Interface, Pixel> {
public:
    using PooledPlanes<Interface, Pixel>::PooledPlanes;
    RTC::scoped_refptr<RTC::I420BufferInterface> ToI420() override { return this->VisibleToI420(); }
};

using PooledI420 = PooledPlanes<RTC::I420BufferInterface, uint8_t>;
using PooledI422 = PooledPlanesConvertible<RTC::I422BufferInterface, uint8_t>;
using PooledI444 = PooledPlanesConvertible<RTC::I444BufferInterface, uint8_t>;
using PooledI010 = PooledPlanesConvertible<RTC::I010BufferInterface, uint16_t>;
using PooledI210 = PooledPlanesConvertible<RTC::I210BufferInterface, uint16_t>;
using PooledI410 = PooledPlanesConvertible<RTC::I410BufferInterface, uint16_t>;

// Wrapper is the view to create and Concrete the pool's buffer class, used here just to learn the
// sample type: uint8_t from I420Buffer, uint16_t from I010Buffer. The declval expression sits
// inside decltype, so no buffer is constructed. Interface and sample size must agree with the pool
// buffer's real type, which Decode's switch ensures.
template <class Wrapper, class Concrete>
RTC::scoped_refptr<RTC::VideoFrameBuffer> WrapPlanes(const AVFrame* frame, int sample_bytes,
                                                     const RTC::scoped_refptr<RTC::VideoFrameBuffer>& pooled)
{
    using Pixel = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<Concrete>().DataY())>>;
    // Width and height come from the frame, so they are the visible size, not the aligned one.
    // FFmpeg counts line sizes in bytes while the views count samples: 3840 bytes of 10-bit luma
    // become a stride of 1920.
    return RTC::make_ref_counted<Wrapper>(frame->width, frame->height, reinterpret_cast<const Pixel*>(frame->data[0]),
                                          frame->linesize[0] / sample_bytes,
                                          reinterpret_cast<const Pixel*>(frame->data[1]),
                                          frame->linesize[1] / sample_bytes,
                                          reinterpret_cast<const Pixel*>(frame->data[2]),
                                          frame->linesize[2] / sample_bytes, pooled);
}

// Points FFmpeg's data pointers and byte line sizes at a pool buffer's planes; null when the pool gave none.
template <class Buffer>
RTC::scoped_refptr<RTC::VideoFrameBuffer> PointAt(AVFrame* frame, const RTC::scoped_refptr<Buffer>& buffer,
                                                  int sample_bytes)
{
    if (!buffer)
        return nullptr;
    frame->data[0] = reinterpret_cast<uint8_t*>(buffer->MutableDataY());
    frame->data[1] = reinterpret_cast<uint8_t*>(buffer->MutableDataU());
    frame->data[2] = reinterpret_cast<uint8_t*>(buffer->MutableDataV());
    // The opposite conversion to the one in WrapPlanes: a stride of 1920 two-byte samples is a
    // line size of 3840 bytes.
    frame->linesize[0] = buffer->StrideY() * sample_bytes;
    frame->linesize[1] = buffer->StrideU() * sample_bytes;
    frame->linesize[2] = buffer->StrideV() * sample_bytes;
    return buffer;
}

} // namespace

FFmpegAVCDecoder::FFmpegAVCDecoder() : ffmpeg_buffer_pool_(true) {}

FFmpegAVCDecoder::~FFmpegAVCDecoder()
{
    Release();
}

// Called by FFmpeg from inside avcodec_send_packet or avcodec_receive_frame when it needs memory
// for a picture. A negative return makes that decode fail, which Decode reports as an error.
int FFmpegAVCDecoder::AVGetBuffer2(AVCodecContext* context, AVFrame* av_frame, int)
{
    auto* decoder = static_cast<FFmpegAVCDecoder*>(context->opaque);
    int sample_bytes = 1;
    // Settles the sample size and turns away other formats before anything is allocated. The YUVJ
    // formats have the same memory layout as their YUV counterparts and differ in colour range, so
    // they share buffers. A new format needs a case here, in the second switch and in Decode.
    switch (context->pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: break;
    case AV_PIX_FMT_YUV420P10LE:
    case AV_PIX_FMT_YUV422P10LE:
    case AV_PIX_FMT_YUV444P10LE: sample_bytes = 2; break;
    default:
        LOG(Halvoren::Logger::Error, kCategory, "Unsupported pixel format: %d", int(context->pix_fmt));
        return -1;
    }

    int width = av_frame->width;
    int height = av_frame->height;
    // The decoder may write beyond the visible edge, so the buffer needs FFmpeg's aligned
    // dimensions. Only the local copies grow; the frame's own width and height stay as they were.
    avcodec_align_dimensions(context, &width, &height);
    const int check = av_image_check_size(unsigned(width), unsigned(height), 0, nullptr);
    // Rounds up to whole macroblocks: 1920x1080 counts as 120 * 68 = 8160, far below the limit.
    // The product is taken in 64 bits. Both checks come before the pool is asked for memory, since
    // the dimensions come from the stream.
    if (check < 0 || int64_t((width + 15) / 16) * ((height + 15) / 16) > kMaxMacroblocks) {
        LOG(Halvoren::Logger::Error, kCategory, "Invalid picture size %dx%d", width, height);
        // FFmpeg's own error code is kept when its check failed; a picture that merely exceeds the
        // macroblock limit gives EINVAL.
        return check < 0 ? check : AVERROR(EINVAL);
    }

    RTC::VideoFrameBufferPool& pool = decoder->ffmpeg_buffer_pool_;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    switch (context->pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: buffer = PointAt(av_frame, pool.CreateI420Buffer(width, height), 1); break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: buffer = PointAt(av_frame, pool.CreateI422Buffer(width, height), 1); break;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: buffer = PointAt(av_frame, pool.CreateI444Buffer(width, height), 1); break;
    case AV_PIX_FMT_YUV420P10LE: buffer = PointAt(av_frame, pool.CreateI010Buffer(width, height), 2); break;
    case AV_PIX_FMT_YUV422P10LE: buffer = PointAt(av_frame, pool.CreateI210Buffer(width, height), 2); break;
    // The first switch has already rejected unknown formats, so just 10-bit 4:4:4 can arrive here.
    default: buffer = PointAt(av_frame, pool.CreateI410Buffer(width, height), 2); break;
    }
    if (!buffer)
        return -1;
    av_frame->format = context->pix_fmt;

    // The downcast holds because each of the six buffer kinds created above is planar.
    const auto* planes = static_cast<const RTC::PlanarYuvBuffer*>(buffer.get());
    // Two chroma planes plus luma, in bytes. For 8-bit 4:2:0 at 1920x1088 that is 960 * 544 * 2 +
    // 1920 * 1088 = 3133440; 10-bit samples double it.
    const size_t size = (size_t(planes->ChromaWidth()) * planes->ChromaHeight() * 2 + size_t(width) * height)
        * size_t(sample_bytes);
    // Keeps the pooled buffer alive until FFmpeg lets go of the picture; the AVBuffer owns it once made.
    auto holder = std::make_unique<RTC::VideoFrame>(
        RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_rotation(RTC::kVideoRotation_0).set_timestamp_us(0).build());
    // One AVBuffer stands for all three planes, so buf[1] and buf[2] stay unset. When its last
    // reference goes, the lambda deletes the holder and with it this reference to the pool buffer;
    // the plane memory itself is not freed by FFmpeg.
    av_frame->buf[0] = av_buffer_create(
        av_frame->data[0], size, [](void* opaque, uint8_t*) { std::unique_ptr<RTC::VideoFrame> released(static_cast<RTC::VideoFrame*>(opaque)); },
        holder.get(), 0);
    if (!av_frame->buf[0])
        return AVERROR(ENOMEM);
    // Ownership passes only after av_buffer_create succeeded. Releasing earlier would leak the
    // holder on failure, and not releasing would delete it twice.
    holder.release();
    return 0;
}

bool FFmpegAVCDecoder::Configure(const Settings& settings)
{
    if (settings.codec_type() != RTC::kVideoCodecH264)
        return false;
    // Drops any earlier context and frame first, so the decoder can be configured repeatedly. The
    // callback registration is left untouched.
    if (Release() != RTC::WEBRTC_VIDEO_CODEC_OK)
        return false;

    av_context_ = avcodec_alloc_context3(nullptr);
    if (!av_context_)
        return false;
    av_context_->codec_type = AVMEDIA_TYPE_VIDEO;
    av_context_->codec_id = AV_CODEC_ID_H264;
    const auto resolution = settings.max_render_resolution();
    if (resolution.Valid()) {
        av_context_->coded_width = resolution.Width();
        av_context_->coded_height = resolution.Height();
    }
    // With no extradata, the parameter sets have to arrive inside the stream.
    av_context_->extradata = nullptr;
    av_context_->extradata_size = 0;
    // A single thread keeps AVGetBuffer2 on the thread that called Decode, so the pool needs no
    // locking against it, and avoids the output delay of frame threading.
    av_context_->thread_count = 1;
    av_context_->thread_type = FF_THREAD_SLICE;
    av_context_->get_buffer2 = AVGetBuffer2;
    // Must be set before decoding starts, as AVGetBuffer2 casts it back to this class. The context
    // therefore must not outlive this object.
    av_context_->opaque = this;

    const AVCodec* codec = avcodec_find_decoder(av_context_->codec_id);
    if (!codec) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "FFmpeg H.264 decoder not found");
        Release();
        return false;
    }
    const int result = avcodec_open2(av_context_, codec, nullptr);
    if (result < 0) {
        LOG(Halvoren::Logger::Error, kCategory, "avcodec_open2 error: %d", result);
        Release();
        return false;
    }
    av_frame_ = av_frame_alloc();
    if (!av_frame_) {
        Release();
        return false;
    }
    if (const auto size = settings.buffer_pool_size(); size && !ffmpeg_buffer_pool_.Resize(*size))
        return false;
    return true;
}

int32_t FFmpegAVCDecoder::Decode(const RTC::EncodedImage& input_image, int64_t render_time_ms)
{
    return Decode(input_image, false, render_time_ms);
}

// The missing-frames flag and the render time are ignored, so both overloads behave alike.
int32_t FFmpegAVCDecoder::Decode(const RTC::EncodedImage& input_image, bool, int64_t)
{
    if (!IsInitialized())
        return RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    if (!decoded_image_callback_) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s",
            "Configure() has been called, but a decode callback function has not been set");
        return RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    }
    if (!input_image.data() || input_image.size() == 0)
        return RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    // av_new_packet takes an int and adds the padding to it, so the sum has to stay within
    // INT_MAX.
    if (input_image.size() > size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;
    // FFmpeg's bitstream readers read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end: an encoded
    // image is sized exactly, so decode from a padded copy.
    if (av_new_packet(packet, int(input_image.size())) < 0) {
        av_packet_free(&packet);
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;
    }
    // av_new_packet has already zeroed the padding behind the payload, so copying the image's own
    // bytes is enough.
    std::memcpy(packet->data, input_image.data(), input_image.size());

    int result = avcodec_send_packet(av_context_, packet);
    // FFmpeg keeps its own reference to the packet data if it still needs it, so the packet can go
    // on success and failure alike.
    av_packet_free(&packet);
    if (result < 0) {
        LOG(Halvoren::Logger::Error, kCategory, "avcodec_send_packet error: %d", result);
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;
    }
    result = avcodec_receive_frame(av_context_, av_frame_);
    // One packet is expected to give one picture at once: a request for more input (EAGAIN) ends
    // here as an error too.
    if (result < 0) {
        LOG(Halvoren::Logger::Error, kCategory, "avcodec_receive_frame error: %d", result);
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;
    }

    // The quantiser is read from the original bytes, and just for packets that produced a picture.
    h264_bitstream_parser_.ParseBitstream(RTC::ArrayView<const uint8_t>(input_image.data(), input_image.size()));
    const std::optional<int> qp = h264_bitstream_parser_.GetLastSliceQp();

    // The opaque pointer is the VideoFrame that AVGetBuffer2 attached. It is valid while the
    // AVFrame holds its buffer, so the pool buffer is referenced separately before the unref
    // below.
    auto* holder = av_frame_->buf[0] ? static_cast<RTC::VideoFrame*>(av_buffer_get_opaque(av_frame_->buf[0])) : nullptr;
    const RTC::scoped_refptr<RTC::VideoFrameBuffer> pooled = holder ? holder->video_frame_buffer() : nullptr;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    // A missing pool buffer is mapped to kNative, which has no case below and so takes the error
    // path.
    const auto type = pooled ? pooled->type() : RTC::VideoFrameBuffer::Type::kNative;
    switch (type) {
    case RTC::VideoFrameBuffer::Type::kI420: buffer = WrapPlanes<PooledI420, RTC::I420Buffer>(av_frame_, 1, pooled); break;
    case RTC::VideoFrameBuffer::Type::kI422: buffer = WrapPlanes<PooledI422, RTC::I422Buffer>(av_frame_, 1, pooled); break;
    case RTC::VideoFrameBuffer::Type::kI444: buffer = WrapPlanes<PooledI444, RTC::I444Buffer>(av_frame_, 1, pooled); break;
    case RTC::VideoFrameBuffer::Type::kI010: buffer = WrapPlanes<PooledI010, RTC::I010Buffer>(av_frame_, 2, pooled); break;
    case RTC::VideoFrameBuffer::Type::kI210: buffer = WrapPlanes<PooledI210, RTC::I210Buffer>(av_frame_, 2, pooled); break;
    case RTC::VideoFrameBuffer::Type::kI410: buffer = WrapPlanes<PooledI410, RTC::I410Buffer>(av_frame_, 2, pooled); break;
    default:
        LOG(Halvoren::Logger::Error, kCategory, "Frame buffer type %d is not supported", int(type));
        av_frame_unref(av_frame_);
        return RTC::WEBRTC_VIDEO_CODEC_ERROR;
    }

    // A colour space delivered with the encoded image wins over the one FFmpeg read from the
    // stream.
    const RTC::ColorSpace color_space = input_image.ColorSpace() ? *input_image.ColorSpace()
                                                                  : ExtractColorSpace(av_context_);
    RTC::VideoFrame decoded = RTC::VideoFrame::Builder()
                                  .set_video_frame_buffer(buffer)
                                  .set_rtp_timestamp(input_image.RtpTimestamp())
                                  .set_color_space(color_space)
                                  .build();
    std::optional<uint8_t> decoded_qp;
    // An absent or negative value is passed on as no quantiser; cast to uint8_t, -1 would
    // otherwise turn into 255.
    if (qp && *qp >= 0)
        decoded_qp = uint8_t(*qp);
    decoded_image_callback_->Decoded(decoded, std::nullopt, decoded_qp);
    // Gives up FFmpeg's hold on this output. A receiver that kept the frame still holds the pool
    // buffer through the wrapper.
    av_frame_unref(av_frame_);
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

int32_t FFmpegAVCDecoder::RegisterDecodeCompleteCallback(RTC::DecodedImageCallback* callback)
{
    // The pointer is not owned and must stay valid while Decode can run. Registering null makes
    // Decode return the uninitialized code.
    decoded_image_callback_ = callback;
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

int32_t FFmpegAVCDecoder::Release()
{
    // Both FFmpeg calls accept a pointer to null and reset it to null, so repeated calls do no
    // harm and IsInitialized turns false.
    avcodec_free_context(&av_context_);
    av_frame_free(&av_frame_);
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

const char* FFmpegAVCDecoder::ImplementationName() const
{
    return "FFmpeg";
}

bool FFmpegAVCDecoder::IsInitialized() const
{
    return av_context_ != nullptr;
}

RTC::ColorSpace FFmpegAVCDecoder::ExtractColorSpace(const AVCodecContext* context)
{
    using CS = RTC::ColorSpace;
    const int primaries = context->color_primaries;
    const int transfer = context->color_trc;
    const int matrix = context->colorspace;
    // The numbers are cast straight to the enum types, so gaps must be filtered first: primaries 9
    // is kept, while 2 or 13 becomes kUnspecified.
    const bool keep_primaries = primaries == 1 || (primaries >= 4 && primaries <= 12) || primaries == 22;
    const bool keep_transfer = transfer == 1 || (transfer >= 4 && transfer <= 18);
    const bool keep_matrix = matrix == 0 || matrix == 1 || (matrix >= 4 && matrix <= 11);
    // Stays kInvalid when the stream does not state a range.
    CS::RangeID range = CS::RangeID::kInvalid;
    if (context->color_range == AVCOL_RANGE_MPEG)
        range = CS::RangeID::kLimited;
    else if (context->color_range == AVCOL_RANGE_JPEG)
        range = CS::RangeID::kFull;
    return CS(keep_primaries ? CS::PrimaryID(primaries) : CS::PrimaryID::kUnspecified,
              keep_transfer ? CS::TransferID(transfer) : CS::TransferID::kUnspecified,
              keep_matrix ? CS::MatrixID(matrix) : CS::MatrixID::kUnspecified, range);
}

} // namespace Halvoren
