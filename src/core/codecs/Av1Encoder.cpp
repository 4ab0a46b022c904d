/*
 * Encodes raw video frames to AV1 with libaom in real time, at most one encoded image per frame.
 * InitEncode checks the settings, picks the temporal layering and opens a first 8-bit context.
 * Encode replaces that context when a frame's bit depth or colour differs, has FillImage describe
 * the planes, encodes, and passes the result to the callback. Rates from InitEncode and SetRates
 * are stored by SetAllocation, and ApplyRates pushes them to libaom and the scalability
 * controller. A new context needs its rates and then a key frame, which CreateContext and Encode
 * see to.
 */
#include "codecs/Av1Encoder.h"

#include "log/Logger.h"
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/video/ColorSpace.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/ScalableVideoController.h"
#include "rtc/codecs/SimulcastRateAllocator.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>

namespace Halvoren::RTC {

namespace {

constexpr const char* kCategory = "VideoEncode";
constexpr int kRtpClockRate = 90000;
// Quantizer indexes (0-255) between which the quality scaler leaves the resolution alone.
constexpr int kLowQindex = 145;
// Same scale as the quantizer read back after each encode, not the 0-63 scale of the rate control
// limits in CreateContext.
constexpr int kHighQindex = 205;

// Speed preset for libaom, where a higher number is faster and compresses less. Larger pictures
// get faster presets to stay in real time: 320x180 gives 7, 640x360 gives 8, 1280x720 gives 9 and
// 1920x1080 gives 10, since only the last bound excludes its own size.
int CpuSpeed(int width, int height)
{
    const int pixels = width * height;
    if (pixels <= 320 * 180)
        return 7;
    if (pixels <= 640 * 360)
        return 8;
    if (pixels < 1920 * 1080)
        return 9;
    return 10;
}

bool IsHighBitDepth(VideoFrameBuffer::Type type)
{
    return type == VideoFrameBuffer::Type::kI010 || type == VideoFrameBuffer::Type::kI210
        || type == VideoFrameBuffer::Type::kI410;
}

// The frame's planes without conversion, or null for a layout not listed as planar 8-bit. I420A
// passes as I420, which leaves its alpha out. FillImage converts the frame when it gets null.
const PlanarYuv8Buffer* Planar8(const VideoFrameBuffer& buffer)
{
    switch (buffer.type()) {
    case VideoFrameBuffer::Type::kI420:
    case VideoFrameBuffer::Type::kI420A: return buffer.GetI420();
    case VideoFrameBuffer::Type::kI422: return buffer.GetI422();
    case VideoFrameBuffer::Type::kI444: return buffer.GetI444();
    default: return nullptr;
    }
}

// Null here means failure, not conversion. The switch covers the same three types as
// IsHighBitDepth, so the two must change together.
const PlanarYuv16BBuffer* Planar16(const VideoFrameBuffer& buffer)
{
    switch (buffer.type()) {
    case VideoFrameBuffer::Type::kI010: return buffer.GetI010();
    case VideoFrameBuffer::Type::kI210: return buffer.GetI210();
    case VideoFrameBuffer::Type::kI410: return buffer.GetI410();
    default: return nullptr;
    }
}

// The H.273 code points AV1 carries; our own gamma 2.6 has none.
int TransferCode(const ColorSpace& colour)
{
    return colour.transfer() == ColorSpace::TransferID::kGAMMA26 ? AOM_CICP_TC_UNSPECIFIED : int(colour.transfer());
}

} // namespace

// One libaom encoder with the settings it was opened with. config is kept because each later rate
// change edits it and hands the whole structure back to libaom; colour is kept to notice when a
// frame differs.
struct Av1Encoder::Context {
    aom_codec_ctx_t codec {};
    aom_codec_enc_cfg_t config {};
    aom_image_t image {};
    // Set once aom_codec_enc_init succeeds; the destructor must not destroy a codec that did not
    // open.
    bool open = false;
    std::optional<ColorSpace> colour;
    ~Context()
    {
        if (open)
            aom_codec_destroy(&codec);
    }
};

Av1Encoder::Av1Encoder(int profile) : profile_(std::clamp(profile, 0, 2)) {}

Av1Encoder::~Av1Encoder()
{
    Release();
}

// Threads by picture size and available cores. A size falls through to the next step when cores
// are short: 1920x1080 gives 8 threads with 8 cores, 4 with 6 cores and 2 with 3 cores. Larger
// pictures take what there is, up to 8.
int Av1Encoder::NumberOfThreads(int width, int height, int cores)
{
    const int pixels = width * height;
    // Beyond 1080p one thread cannot keep up.
    if (pixels > 1920 * 1080)
        return std::clamp(cores, 1, 8);
    if (pixels >= 1920 * 1080 && cores >= 8)
        return 8;
    if (pixels >= 1280 * 720 && cores >= 4)
        return 4;
    if (pixels >= 640 * 360 && cores >= 2)
        return 2;
    return 1;
}

int Av1Encoder::InitEncode(const VideoCodec* codec, const Settings& settings)
{
    // Starts from nothing, so the early returns below leave the encoder uninitialised and Encode
    // refuses frames.
    Release();
    if (!codec || codec->width == 0 || codec->height == 0 || codec->maxFramerate == 0) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "AV1 encoder settings without a size or frame rate");
        return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    }
    if (codec->numberOfSimulcastStreams > 1) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "The AV1 encoder does not encode simulcast streams");
        return WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;
    }
    codec_ = *codec;
    cores_ = std::max(1, settings.number_of_cores);
    mode_ = codec->GetScalabilityMode().value_or(ScalabilityMode::kL1T1);
    controller_ = CreateScalabilityStructure(*mode_);
    if (!controller_) {
        LOG(Halvoren::Logger::Error, kCategory, "AV1 scalability mode %s is not supported",
            std::string(ScalabilityModeToString(*mode_)).c_str());
        return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    }
    temporalLayers_ = controller_->StreamConfig().num_temporal_layers;
    VideoBitrateAllocation start;
    // startBitrate is in kbit/s and the allocation in bit/s. The floor of 1 keeps a start rate of
    // 0 from counting as paused: it becomes 1000 bit/s.
    start.SetBitrate(0, 0, std::max(1u, codec->startBitrate) * 1000);
    SetAllocation(start);
    framerate_ = codec->maxFramerate;
    initialized_ = true;
    // 8 bits and no colour are a first guess, since no frame has been seen; Encode opens another
    // context if the first frame differs.
    return CreateContext(8, std::nullopt) ? WEBRTC_VIDEO_CODEC_OK : WEBRTC_VIDEO_CODEC_ERROR;
}

bool Av1Encoder::CreateContext(int bitDepth, const std::optional<ColorSpace>& colour)
{
    // The old encoder goes before the new one is built, and the new one stays in a local until it
    // is complete. After a failure context_ is therefore empty, and the next Encode tries again.
    context_.reset();
    auto context = std::make_unique<Context>();
    aom_codec_iface_t* iface = aom_codec_av1_cx();
    if (aom_codec_enc_config_default(iface, &context->config, AOM_USAGE_REALTIME) != AOM_CODEC_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "libaom has no real-time AV1 configuration");
        return false;
    }
    auto& cfg = context->config;
    const int threads = NumberOfThreads(codec_.width, codec_.height, cores_);
    cfg.g_usage = AOM_USAGE_REALTIME;
    cfg.g_profile = unsigned(profile_);
    cfg.g_bit_depth = bitDepth == 10 ? AOM_BITS_10 : AOM_BITS_8;
    cfg.g_input_bit_depth = unsigned(bitDepth);
    cfg.g_w = codec_.width;
    cfg.g_h = codec_.height;
    cfg.g_threads = unsigned(threads);
    // Ticks of the RTP clock, so that frame timestamps can be passed to libaom unchanged.
    cfg.g_timebase = {1, kRtpClockRate};
    cfg.g_error_resilient = 0;
    cfg.g_lag_in_frames = 0; // every frame out as it goes in
    cfg.g_pass = AOM_RC_ONE_PASS;
    cfg.rc_end_usage = AOM_CBR;
    // With dropping allowed, libaom skips frames when its rate buffer falls below 30 percent;
    // Encode then sees no output.
    cfg.rc_dropframe_thresh = codec_.GetFrameDropEnabled() ? 30 : 0;
    cfg.rc_target_bitrate = std::max(1u, allocation_.get_sum_kbps());
    cfg.rc_min_quantizer = 10;
    // libaom takes quantizer limits on a 0-63 scale. A qpMax of 45 is used as it is, while 0 or
    // 255 falls back to 56.
    cfg.rc_max_quantizer = codec_.qpMax > 0 && codec_.qpMax < 64 ? codec_.qpMax : 56;
    cfg.rc_undershoot_pct = 50;
    cfg.rc_overshoot_pct = 50;
    // Buffer sizes are milliseconds of data at the target rate, so they need no change when the
    // rate does.
    cfg.rc_buf_initial_sz = 600;
    cfg.rc_buf_optimal_sz = 600;
    cfg.rc_buf_sz = 1000;
    cfg.kf_mode = AOM_KF_DISABLED; // key frames only when asked for
    const aom_codec_flags_t flags = bitDepth == 10 ? AOM_CODEC_USE_HIGHBITDEPTH : 0;
    if (aom_codec_enc_init(&context->codec, iface, &cfg, flags) != AOM_CODEC_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "libaom refused the AV1 settings: %s",
            aom_codec_error_detail(&context->codec) ? aom_codec_error_detail(&context->codec) : "");
        return false;
    }
    context->open = true;
    auto* c = &context->codec;
    const bool screen = codec_.mode == VideoCodecMode::kScreensharing;
    // Each control runs and the results are gathered in ok, so a single refusal anywhere discards
    // the whole context below.
    bool ok = aom_codec_control(c, AOME_SET_CPUUSED, CpuSpeed(codec_.width, codec_.height)) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_CDEF, 1) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_TPL_MODEL, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_DELTAQ_MODE, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_ORDER_HINT, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_AQ_MODE, 3) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AOME_SET_MAX_INTRA_BITRATE_PCT, 300) == AOM_CODEC_OK;
    // The value 3 switches the cost updates off, which saves encoding time; the same goes for the
    // next two controls.
    ok &= aom_codec_control(c, AV1E_SET_COEFF_COST_UPD_FREQ, 3) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_MODE_COST_UPD_FREQ, 3) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_MV_COST_UPD_FREQ, 3) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ROW_MT, 1) == AOM_CODEC_OK;
    // The value is a base-2 logarithm: 2 gives four tile columns, 1 gives two and 0 gives one, so
    // that the threads have tiles to share.
    ok &= aom_codec_control(c, AV1E_SET_TILE_COLUMNS, threads >= 4 ? 2 : threads >= 2 ? 1 : 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_GLOBAL_MOTION, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_WARPED_MOTION, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_OBMC, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_NOISE_SENSITIVITY, 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_ENABLE_PALETTE, screen ? 1 : 0) == AOM_CODEC_OK;
    ok &= aom_codec_control(c, AV1E_SET_TUNE_CONTENT, screen ? AOM_CONTENT_SCREEN : AOM_CONTENT_DEFAULT) == AOM_CODEC_OK;
    if (colour) {
        ok &= aom_codec_control(c, AV1E_SET_COLOR_PRIMARIES, int(colour->primaries())) == AOM_CODEC_OK;
        ok &= aom_codec_control(c, AV1E_SET_TRANSFER_CHARACTERISTICS, TransferCode(*colour)) == AOM_CODEC_OK;
        ok &= aom_codec_control(c, AV1E_SET_MATRIX_COEFFICIENTS, int(colour->matrix())) == AOM_CODEC_OK;
        ok &= aom_codec_control(c, AV1E_SET_COLOR_RANGE, colour->range() == ColorSpace::RangeID::kFull ? 1 : 0)
            == AOM_CODEC_OK;
    }
    if (!ok) {
        LOG(Halvoren::Logger::Error, kCategory, "libaom refused an AV1 encoder control: %s",
            aom_codec_error_detail(c) ? aom_codec_error_detail(c) : "");
        return false;
    }
    context->colour = colour;
    context_ = std::move(context);
    bitDepth_ = bitDepth;
    // ApplyRates returns early without a context, so it has to come after the move into context_.
    ApplyRates();
    return true;
}

int32_t Av1Encoder::RegisterEncodeCompleteCallback(EncodedImageCallback* callback)
{
    callback_ = callback;
    return WEBRTC_VIDEO_CODEC_OK;
}

int32_t Av1Encoder::Release()
{
    context_.reset();
    controller_.reset();
    initialized_ = false;
    return WEBRTC_VIDEO_CODEC_OK;
}

void Av1Encoder::SetRates(const RateControlParameters& parameters)
{
    if (!initialized_) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s", "AV1 rates set before the encoder was initialised");
        return;
    }
    // A rate below one frame per second drops the whole update, bitrate included.
    if (parameters.framerate_fps < 1.0) {
        LOG(Halvoren::Logger::Warning, kCategory, "Ignoring AV1 frame rate %s", std::to_string(parameters.framerate_fps).c_str());
        return;
    }
    framerate_ = parameters.framerate_fps;
    SetAllocation(parameters.bitrate);
    ApplyRates();
}

void Av1Encoder::SetAllocation(const VideoBitrateAllocation& allocation)
{
    allocation_ = allocation;
    // A sender that gives the stream one rate: split it over our temporal layers.
    if (temporalLayers_ > 1 && !allocation_.HasBitrate(0, 1)) {
        // The total is read before the allocation is cleared, as the layers are then written into
        // an empty one. With several layers InitEncode comes this way too, since it fills only
        // layer 0.
        const uint32_t total = allocation_.GetSpatialLayerSum(0);
        allocation_ = VideoBitrateAllocation();
        const auto layers = SimulcastRateAllocator::SplitTemporalLayers(total, temporalLayers_);
        for (size_t t = 0; t < layers.size(); ++t)
            allocation_.SetBitrate(0, t, layers[t]);
    }
    // A sum of 0 means that nothing is to be sent; Encode then returns success without output
    // until a later rate lifts the pause.
    paused_ = allocation_.get_sum_bps() == 0;
}

void Av1Encoder::ApplyRates()
{
    if (!context_ || !controller_)
        return;
    controller_->OnRatesUpdated(allocation_);
    auto& cfg = context_->config;
    // A pause leaves libaom's last target in place; Encode stops the frames instead.
    if (!paused_) {
        cfg.rc_target_bitrate = std::max(1u, allocation_.get_sum_kbps());
        if (aom_codec_enc_config_set(&context_->codec, &cfg) != AOM_CODEC_OK)
            LOG(Halvoren::Logger::Warning, kCategory, "libaom refused the AV1 rate %s kbit/s",
                std::to_string(cfg.rc_target_bitrate).c_str());
    }
    // The layer settings go in before the first frame and again with every rate.
    if (temporalLayers_ > 1) {
        aom_svc_params_t svc {};
        svc.number_spatial_layers = 1;
        svc.number_temporal_layers = temporalLayers_;
        svc.scaling_factor_num[0] = 1;
        svc.scaling_factor_den[0] = 1;
        // Layers of 200, 100 and 200 kbit/s go in as 200, 300 and 500.
        for (int t = 0; t < temporalLayers_; ++t) {
            svc.max_quantizers[t] = int(cfg.rc_max_quantizer);
            svc.min_quantizers[t] = int(cfg.rc_min_quantizer);
            // Frame rate divisors: with three layers 4, 2 and 1, so layer 0 alone runs at a
            // quarter of the frame rate and layer 2 completes it.
            svc.framerate_factor[t] = 1 << (temporalLayers_ - 1 - t);
            // libaom takes each layer's rate with the layers below it, in kbit/s.
            svc.layer_target_bitrate[t] = int(allocation_.GetTemporalLayerSum(0, size_t(t)) / 1000);
        }
        if (aom_codec_control(&context_->codec, AV1E_SET_SVC_PARAMS, &svc) != AOM_CODEC_OK)
            LOG(Halvoren::Logger::Warning, kCategory, "%s", "libaom refused the AV1 layer rates");
    }
}

// Points the context's image at the frame's planes, resampling the chroma to the profile's format.
bool Av1Encoder::FillImage(const scoped_refptr<VideoFrameBuffer>& buffer)
{
    const int width = buffer->width();
    const int height = buffer->height();
    // Odd sizes round up: a 641x361 frame has 321x181 chroma in profile 0, 321x361 in profile 2
    // and 641x361 in profile 1.
    const int chromaWidth = profile_ == 1 ? width : (width + 1) / 2;
    const int chromaHeight = profile_ == 0 ? (height + 1) / 2 : height;
    aom_image_t& image = context_->image;
    const bool high = bitDepth_ == 10;
    const aom_img_fmt_t format = profile_ == 1 ? (high ? AOM_IMG_FMT_I44416 : AOM_IMG_FMT_I444)
        : profile_ == 2                       ? (high ? AOM_IMG_FMT_I42216 : AOM_IMG_FMT_I422)
                                              : (high ? AOM_IMG_FMT_I42016 : AOM_IMG_FMT_I420);
    // aom_img_wrap only fills in the description here; the planes are set below.
    static uint8_t placeholder[1];
    aom_img_wrap(&image, format, unsigned(width), unsigned(height), 1, placeholder);
    // The 16-bit formats only give the size of a sample word; the number of bits in use has to be
    // set separately.
    if (high)
        image.bit_depth = 10;
    if (high) {
        const auto* planar = Planar16(*buffer);
        if (!planar)
            return false;
        const uint16_t* y = planar->DataY();
        const uint16_t* u = planar->DataU();
        const uint16_t* v = planar->DataV();
        int strideU = planar->StrideU();
        int strideV = planar->StrideV();
        if (planar->ChromaWidth() != chromaWidth || planar->ChromaHeight() != chromaHeight) {
            // One block holds U and then V. It is a member, so the planes outlive this call and
            // stay valid for the encode; later frames reuse its memory.
            planes16_.resize(size_t(chromaWidth) * size_t(chromaHeight) * 2);
            uint16_t* du = planes16_.data();
            uint16_t* dv = du + size_t(chromaWidth) * size_t(chromaHeight);
            libyuv::ScalePlane_16(u, strideU, planar->ChromaWidth(), planar->ChromaHeight(), du, chromaWidth,
                                  chromaWidth, chromaHeight, libyuv::kFilterBilinear);
            libyuv::ScalePlane_16(v, strideV, planar->ChromaWidth(), planar->ChromaHeight(), dv, chromaWidth,
                                  chromaWidth, chromaHeight, libyuv::kFilterBilinear);
            u = du;
            v = dv;
            strideU = strideV = chromaWidth;
        }
        image.planes[AOM_PLANE_Y] = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(y));
        image.planes[AOM_PLANE_U] = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(u));
        image.planes[AOM_PLANE_V] = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(v));
        // The buffer counts strides in samples, while libaom wants bytes, two per sample here.
        image.stride[AOM_PLANE_Y] = planar->StrideY() * 2;
        image.stride[AOM_PLANE_U] = strideU * 2;
        image.stride[AOM_PLANE_V] = strideV * 2;
        return true;
    }
    scoped_refptr<VideoFrameBuffer> source = buffer;
    // A layout without 8-bit planes is converted to I420. The conversion can leave source null,
    // which the check below turns into a failure.
    if (!Planar8(*source))
        source = buffer->ToI420();
    const auto* planar = source ? Planar8(*source) : nullptr;
    if (!planar)
        return false;
    const uint8_t* u = planar->DataU();
    const uint8_t* v = planar->DataV();
    int strideU = planar->StrideU();
    int strideV = planar->StrideV();
    if (planar->ChromaWidth() != chromaWidth || planar->ChromaHeight() != chromaHeight) {
        planes8_.resize(size_t(chromaWidth) * size_t(chromaHeight) * 2);
        uint8_t* du = planes8_.data();
        uint8_t* dv = du + size_t(chromaWidth) * size_t(chromaHeight);
        libyuv::ScalePlane(u, strideU, planar->ChromaWidth(), planar->ChromaHeight(), du, chromaWidth, chromaWidth,
                           chromaHeight, libyuv::kFilterBilinear);
        libyuv::ScalePlane(v, strideV, planar->ChromaWidth(), planar->ChromaHeight(), dv, chromaWidth, chromaWidth,
                           chromaHeight, libyuv::kFilterBilinear);
        u = du;
        v = dv;
        strideU = strideV = chromaWidth;
    }
    image.planes[AOM_PLANE_Y] = const_cast<uint8_t*>(planar->DataY());
    image.planes[AOM_PLANE_U] = const_cast<uint8_t*>(u);
    image.planes[AOM_PLANE_V] = const_cast<uint8_t*>(v);
    image.stride[AOM_PLANE_Y] = planar->StrideY();
    image.stride[AOM_PLANE_U] = strideU;
    image.stride[AOM_PLANE_V] = strideV;
    // Keep the converted buffer alive until the encode returns.
    sourceHold_ = source;
    return true;
}

int32_t Av1Encoder::Encode(const VideoFrame& frame, const std::vector<VideoFrameType>* frame_types)
{
    if (!initialized_ || !callback_)
        return WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    const auto buffer = frame.video_frame_buffer();
    // The context is opened for one size and is not resized here, so a new size needs another
    // InitEncode.
    if (!buffer || buffer->width() != codec_.width || buffer->height() != codec_.height) {
        LOG(Halvoren::Logger::Error, kCategory, "AV1 frame of %dx%d for an encoder of %dx%d", buffer ? buffer->width() : 0,
            buffer ? buffer->height() : 0, int(codec_.width), int(codec_.height));
        return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    }
    if (paused_)
        return WEBRTC_VIDEO_CODEC_OK;
    bool key = frame_types
        && std::any_of(frame_types->begin(), frame_types->end(), [](auto t) { return t == VideoFrameType::kVideoFrameKey; });
    const int bitDepth = IsHighBitDepth(buffer->type()) ? 10 : 8;
    // The colour goes into the sequence header, which only a new stream carries.
    if (!context_ || bitDepth != bitDepth_ || (frame.color_space() && frame.color_space() != context_->colour)) {
        // A frame without colour keeps the present context, whatever colour that has, so frames
        // that lack it now and then do not force key frames.
        if (!CreateContext(bitDepth, frame.color_space()))
            return WEBRTC_VIDEO_CODEC_ERROR;
        key = true;
    }
    // The controller decides the frame's temporal layer and which buffers it uses; an empty answer
    // skips the frame. The layer reference below points into this list, which has to live until
    // OnEncodeDone.
    auto layers = controller_->NextFrameConfig(key);
    if (layers.empty())
        return WEBRTC_VIDEO_CODEC_OK;
    const auto& layer = layers.front();
    // Key frames are disabled in libaom's own schedule, so one that the controller starts must be
    // forced as well.
    key = key || layer.IsKeyframe();
    if (temporalLayers_ > 1) {
        aom_svc_layer_id_t id {0, layer.TemporalId()};
        aom_codec_control(&context_->codec, AV1E_SET_SVC_LAYER_ID, &id);
        // Our buffers are libaom's slots; the first referenced one is LAST, a second GOLDEN.
        aom_svc_ref_frame_config_t refs {};
        for (int i = 0; i < 7; ++i)
            refs.ref_idx[i] = i;
        int referenced = 0;
        for (const auto& usage : layer.Buffers()) {
            // Index 0 is LAST and 3 is GOLDEN among the seven references. A frame that reads
            // buffers 0 and 1 gets reference[0] with ref_idx 0 and reference[3] with ref_idx 1; a
            // third referenced buffer is left out.
            if (usage.referenced && referenced < 2) {
                const int slot = referenced++ == 0 ? 0 : 3;
                refs.reference[slot] = 1;
                refs.ref_idx[slot] = usage.id;
            }
            if (usage.updated)
                refs.refresh[usage.id] = 1;
        }
        aom_codec_control(&context_->codec, AV1E_SET_SVC_REF_FRAME_CONFIG, &refs);
    }
    if (!FillImage(buffer)) {
        LOG(Halvoren::Logger::Error, kCategory, "AV1 encoder cannot read a %s frame", VideoFrameBufferTypeToString(buffer->type()));
        sourceHold_ = nullptr;
        return WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    }
    // 30 frames per second give 3000 ticks of the 90 kHz clock; the floor of 1 limits the duration
    // to 90000.
    const auto duration = aom_codec_pts_t(kRtpClockRate / std::max(1.0, framerate_));
    const aom_codec_err_t result = aom_codec_encode(&context_->codec, &context_->image, aom_codec_pts_t(frame.timestamp()),
                                                    duration, key ? AOM_EFLAG_FORCE_KF : 0);
    sourceHold_ = nullptr;
    if (result != AOM_CODEC_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "AV1 encode failed: %s", aom_codec_err_to_string(result));
        return WEBRTC_VIDEO_CODEC_ERROR;
    }
    // The packets of one frame are joined here into a single image; the vector keeps its memory
    // between frames.
    output_.clear();
    bool producedKey = false;
    aom_codec_iter_t iter = nullptr;
    while (const aom_codec_cx_pkt_t* packet = aom_codec_get_cx_data(&context_->codec, &iter)) {
        if (packet->kind != AOM_CODEC_CX_FRAME_PKT)
            continue;
        const auto* data = static_cast<const uint8_t*>(packet->data.frame.buf);
        output_.insert(output_.end(), data, data + packet->data.frame.sz);
        producedKey |= (packet->data.frame.flags & AOM_FRAME_IS_KEY) != 0;
    }
    // Success without any bytes means that libaom's rate control dropped the frame.
    if (output_.empty()) {
        callback_->OnDroppedFrame(EncodedImageCallback::DropReason::kDroppedByEncoder);
        return WEBRTC_VIDEO_CODEC_OK;
    }
    EncodedImage image;
    image.SetEncodedData(EncodedImageBuffer::Create(output_.data(), output_.size()));
    image.SetRtpTimestamp(frame.timestamp());
    image.capture_time_ms_ = frame.render_time_ms();
    image._encodedWidth = codec_.width;
    image._encodedHeight = codec_.height;
    image.SetFrameType(producedKey ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta);
    image.rotation_ = frame.rotation();
    image.content_type_ = codec_.mode == VideoCodecMode::kScreensharing ? VideoContentType::SCREENSHARE
                                                                         : VideoContentType::UNSPECIFIED;
    image.SetColorSpace(frame.color_space());
    int qp = -1;
    if (aom_codec_control(&context_->codec, AOME_GET_LAST_QUANTIZER, &qp) == AOM_CODEC_OK)
        image.qp_ = qp;
    if (temporalLayers_ > 1)
        image.SetTemporalIndex(layer.TemporalId());
    CodecSpecificInfo info;
    info.codecType = kVideoCodecAV1;
    info.end_of_picture = true;
    info.scalability_mode = mode_;
    info.generic_frame_info = controller_->OnEncodeDone(layer);
    // The structure goes out with key frames only, where a receiver can start; delta frames rely
    // on the last one sent.
    if (producedKey)
        info.template_structure = controller_->DependencyStructure();
    callback_->OnEncodedImage(image, &info);
    return WEBRTC_VIDEO_CODEC_OK;
}

VideoEncoder::EncoderInfo Av1Encoder::GetEncoderInfo() const
{
    EncoderInfo info;
    info.implementation_name = "libaom";
    info.scaling_settings = ScalingSettings(kLowQindex, kHighQindex);
    info.has_trusted_rate_controller = true;
    info.is_hardware_accelerated = false;
    info.is_qp_trusted = true;
    // Profile 0 takes I420 planes by pointer without a copy; the other profiles have to resample
    // the chroma first.
    info.preferred_pixel_formats = {VideoFrameBuffer::Type::kI420};
    // Fractions of the full rate: 1/4, 1/2 and all of it with three layers.
    for (int t = 0; t < temporalLayers_; ++t)
        info.fps_allocation[0].push_back(uint8_t(kMaxFramerateFraction / (1 << (temporalLayers_ - 1 - t))));
    return info;
}

} // namespace Halvoren::RTC
