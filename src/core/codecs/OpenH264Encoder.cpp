/*
 * Encodes video to H.264 with one openh264 instance per simulcast stream. InitEncode sets up
 * layers_ from the largest picture to the smallest, and SetRates decides which of them send.
 * Encode gives the input frame to the first layer, scales each further picture from the one before
 * it, and passes every finished access unit with its metadata to the registered callback. An empty
 * layers_ marks the encoder as uninitialized, so failed setups end in Release, and a callback has
 * to be registered before frames are encoded.
 */
#include "codecs/OpenH264Encoder.h"

#include "log/Logger.h"
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/ScalableVideoController.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"

#include <libyuv/scale.h>
#include <wels/codec_api.h>

#include <algorithm>
#include <cstring>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "VideoEncode";
// Quality scaling reads these two: QP below the low bound suggests room for a larger picture, QP
// above the high one asks for a smaller picture.
constexpr int kLowH264QpThreshold = 24;
constexpr int kHighH264QpThreshold = 37;

RTC::VideoFrameType ConvertToVideoFrameType(EVideoFrameType type)
{
    switch (type) {
    case videoFrameTypeIDR: return RTC::VideoFrameType::kVideoFrameKey;
    case videoFrameTypeI:
    case videoFrameTypeP:
    case videoFrameTypeSkip:
    case videoFrameTypeIPMixed: return RTC::VideoFrameType::kVideoFrameDelta;
    default: return RTC::VideoFrameType::kEmptyFrame;
    }
}

// Layer counts outside 1 to 3 have no mode here; such a stream is encoded without a scalability
// controller and its frames carry no dependency information.
std::optional<RTC::ScalabilityMode> ScalabilityModeFromTemporalLayers(int layers)
{
    switch (layers) {
    case 1: return RTC::ScalabilityMode::kL1T1;
    case 2: return RTC::ScalabilityMode::kL1T2;
    case 3: return RTC::ScalabilityMode::kL1T3;
    default: return std::nullopt;
    }
}

// Resolutions ascend with one aspect ratio, the top one is the codec's, and every stream has the same
// number of temporal layers: what one openh264 instance per stream can serve.
bool ValidSimulcastParameters(const RTC::VideoCodec& codec, int streams)
{
    const auto& top = codec.simulcastStream[streams - 1];
    if (top.width != codec.width || top.height != codec.height)
        return false;
    for (int i = 0; i < streams; ++i) {
        const auto& stream = codec.simulcastStream[i];
        // Cross-multiplying compares the aspect ratios exactly, in 64 bits. Under a 1280x720 top,
        // 640x360 passes with 460800 on both sides, while 426x240 fails with 306720 against
        // 307200.
        if (stream.width <= 0 || stream.height <= 0
            || int64_t(stream.width) * top.height != int64_t(stream.height) * top.width
            || stream.numberOfTemporalLayers != codec.simulcastStream[0].numberOfTemporalLayers)
            return false;
        // Equal widths are allowed; only a stream smaller than the one before it is refused.
        if (i > 0 && stream.width < codec.simulcastStream[i - 1].width)
            return false;
    }
    return true;
}

// Splits a total over the simulcast streams, lowest first: each active stream gets its minimum while
// the total allows, then its target, and the top one what is left up to its maximum. One stream takes
// the total within the codec's limits.
RTC::VideoBitrateAllocation AllocateSimulcast(const RTC::VideoCodec& codec, uint32_t total_bps)
{
    RTC::VideoBitrateAllocation allocation;
    const int streams = std::max<int>(1, codec.numberOfSimulcastStreams);
    if (streams == 1) {
        uint32_t bps = total_bps;
        if (codec.maxBitrate > 0)
            bps = std::min(bps, codec.maxBitrate * 1000);
        // A total of zero stays zero, which SetRates takes as a pause. Anything above it is raised
        // to the codec's minimum, even if that exceeds the total.
        if (bps > 0)
            bps = std::max(bps, codec.minBitrate * 1000);
        allocation.SetBitrate(0, 0, bps);
        return allocation;
    }
    // Take a low stream with 50 minimum, 200 target and maximum, and a high one with 150, 500 and
    // 700, in kbps. A total of 1000 gives 200 and 500, then raises the high one to 700 and leaves
    // 100 unassigned. A total of 300 gives the low one 200; the 100 left is under 150, so the high
    // one gets nothing.
    uint32_t left = total_bps;
    int top = -1;
    for (int i = 0; i < streams; ++i) {
        const auto& stream = codec.simulcastStream[i];
        if (!stream.active)
            continue;
        const uint32_t min = stream.minBitrate * 1000;
        // The first active stream is exempt, since less than its minimum is better than sending
        // nothing. After that, one stream that cannot be afforded ends the loop, so no larger one
        // is started above a gap.
        if (top >= 0 && left < min)
            break;
        const uint32_t bps = std::min(left, std::max(min, stream.targetBitrate * 1000));
        allocation.SetBitrate(size_t(i), 0, bps);
        left -= bps;
        top = i;
    }
    if (top >= 0 && left > 0) {
        const auto& stream = codec.simulcastStream[top];
        // The rates are unsigned, so the comparison has to come before the subtraction; otherwise
        // a stream already above its maximum would wrap to a huge amount of room.
        const uint32_t room = stream.maxBitrate * 1000 > allocation.GetSpatialLayerSum(size_t(top))
            ? stream.maxBitrate * 1000 - allocation.GetSpatialLayerSum(size_t(top))
            : 0;
        allocation.SetBitrate(size_t(top), 0, allocation.GetSpatialLayerSum(size_t(top)) + std::min(left, room));
    }
    return allocation;
}

} // namespace

// Everything kept for one simulcast stream. The raw encoder pointer is owned but has no destructor
// behind it: Release must destroy it before the layer leaves layers_, or the instance leaks.
struct OpenH264Encoder::Layer {
    ISVCEncoder* encoder = nullptr;
    LayerConfig config;
    // Its plane pointers are borrowed from the input frame or from downscaled_buffers_, and are
    // set anew in each Encode call.
    SSourcePicture picture {};
    RTC::EncodedImage image;
    // Temporal ids below this limit have not yet appeared since the last base-layer frame; see
    // Encode for how it moves.
    uint8_t tl0sync_limit = 0;
    std::unique_ptr<RTC::ScalableVideoController> svc_controller;
    std::optional<RTC::ScalabilityMode> scalability_mode;
};

// Only the change from stopped to sending asks for a key frame, because a receiver has no
// reference pictures for a stream that was off. Repeated calls with true add no request, and
// stopping leaves an open one in place.
void OpenH264Encoder::LayerConfig::SetStreamState(bool send_stream)
{
    if (send_stream && !sending)
        key_frame_request = true;
    sending = send_stream;
}

OpenH264Encoder::OpenH264Encoder(const H264EncoderSettings& settings) : settings_(settings)
{
    // Release empties the vectors without giving up their capacity, so later calls of InitEncode
    // can resize them without a new allocation.
    layers_.reserve(RTC::kMaxSimulcastStreams);
    downscaled_buffers_.reserve(RTC::kMaxSimulcastStreams - 1);
}

OpenH264Encoder::~OpenH264Encoder()
{
    Release();
}

// Without a limit the encoder stays single-threaded. Otherwise the picture size and the core count
// must both reach a step: 1280x720 on 4 cores gets 2 threads, and 1920x1080 on exactly 8 cores
// misses the first step and gets 3, provided the limit allows it.
int OpenH264Encoder::NumberOfThreads(std::optional<int> encoder_thread_limit, int width, int height,
                                     int number_of_cores)
{
    if (!encoder_thread_limit)
        return 1;
    const int limit = *encoder_thread_limit;
    const int64_t pixels = int64_t(width) * height;
    if (pixels >= 1920 * 1080 && number_of_cores > 8)
        return std::min(8, limit);
    if (pixels > 1280 * 960 && number_of_cores >= 6)
        return std::min(3, limit);
    if (pixels > 640 * 480 && number_of_cores >= 3)
        return std::min(2, limit);
    return 1;
}

int OpenH264Encoder::InitEncode(const RTC::VideoCodec* codec_settings, const Settings& settings)
{
    // These checks come before Release, so a call refused here leaves a running encoder as it was.
    // The simulcast checks come after it, and failing them leaves the encoder uninitialized.
    if (!codec_settings || codec_settings->codecType != RTC::kVideoCodecH264 || codec_settings->maxFramerate == 0
        || codec_settings->width < 1 || codec_settings->height < 1)
        return RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER;

    const int32_t released = Release();
    if (released != RTC::WEBRTC_VIDEO_CODEC_OK)
        return released;

    const int layer_count = std::max<int>(1, codec_settings->numberOfSimulcastStreams);
    if (layer_count > int(RTC::kMaxSimulcastStreams))
        return RTC::WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;
    if (layer_count > 1 && !ValidSimulcastParameters(*codec_settings, layer_count))
        return RTC::WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;

    // From here on layers_ is not empty and Encode would accept frames, so each error return below
    // has to call Release first.
    layers_.resize(size_t(layer_count));
    // One buffer fewer than layers, because the largest layer reads the input frame directly.
    // Layer i uses buffer i - 1.
    downscaled_buffers_.resize(size_t(layer_count - 1));

    max_payload_size_ = settings.max_payload_size;
    number_of_cores_ = settings.number_of_cores;
    encoder_thread_limit_ = settings.encoder_thread_limit;
    codec_ = *codec_settings;
    // One stream without a size of its own is the codec's picture, as when no stream is declared.
    if (codec_.numberOfSimulcastStreams == 0
        || (codec_.numberOfSimulcastStreams == 1
            && (codec_.simulcastStream[0].width == 0 || codec_.simulcastStream[0].height == 0))) {
        codec_.simulcastStream[0].width = codec_.width;
        codec_.simulcastStream[0].height = codec_.height;
    }

    for (int i = 0; i < layer_count; ++i) {
        // Streams are declared smallest first but layers run largest first, so that each can be
        // scaled from its predecessor. With 3 streams, layer 0 serves stream 2.
        const int s = layer_count - 1 - i;
        Layer& layer = layers_[size_t(i)];
        if (WelsCreateSVCEncoder(&layer.encoder) != 0 || !layer.encoder) {
            // Keeps Release from destroying an instance that was not properly created.
            layer.encoder = nullptr;
            LOG(Halvoren::Logger::Error, kCategory, "%s", "Failed to create OpenH264 encoder");
            Release();
            return RTC::WEBRTC_VIDEO_CODEC_ERROR;
        }
        const auto& stream = codec_.simulcastStream[s];
        LayerConfig& config = layer.config;
        config = LayerConfig();
        config.simulcast_idx = s;
        // Starting as not sending lets the SetRates call at the end see a change, which requests
        // the first key frame of each stream that gets a bitrate.
        config.sending = false;
        config.width = stream.width;
        config.height = stream.height;
        config.max_frame_rate = float(codec_.maxFramerate);
        config.frame_dropping_on = codec_.GetFrameDropEnabled();
        config.key_frame_interval = codec_.H264()->keyFrameInterval;
        // The larger of the codec-wide and the per-stream count applies, so a stream that leaves
        // its own at zero takes the codec's.
        config.num_temporal_layers = std::max<int>(codec_.H264()->numberOfTemporalLayers, stream.numberOfTemporalLayers);
        config.max_bps = codec_.maxBitrate * 1000;
        // Stands in for the stream's real share, which is settled by SetRates once all encoders
        // exist.
        config.target_bps = codec_.startBitrate * 1000;

        if (i > 0) {
            // Strides from the width rounded up: width / 2 would make the chroma rows of an odd width one
            // sample short, and libyuv would write past each row and past the plane.
            downscaled_buffers_[size_t(i - 1)] = RTC::I420Buffer::Create(config.width, config.height);
            if (!downscaled_buffers_[size_t(i - 1)]) {
                LOG(Halvoren::Logger::Error, kCategory, "Invalid simulcast layer size %dx%d", config.width,
                    config.height);
                Release();
                return RTC::WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED;
            }
        }

        SEncParamExt params;
        std::memset(&params, 0, sizeof params);
        layer.encoder->GetDefaultParams(&params);
        params.iUsageType = codec_.mode == RTC::VideoCodecMode::kScreensharing ? SCREEN_CONTENT_REAL_TIME
                                                                               : CAMERA_VIDEO_REAL_TIME;
        params.iPicWidth = config.width;
        params.iPicHeight = config.height;
        params.iTargetBitrate = int(config.target_bps);
        params.iMaxBitrate = UNSPECIFIED_BIT_RATE;
        params.iRCMode = RC_BITRATE_MODE;
        params.fMaxFrameRate = config.max_frame_rate;
        params.bEnableFrameSkip = config.frame_dropping_on;
        params.uiIntraPeriod = uint32_t(config.key_frame_interval);
        params.eSpsPpsIdStrategy = SPS_LISTING;
        // Zero sets no limit on NAL units; the single NAL unit mode below replaces it.
        params.uiMaxNalSize = 0;
        params.iMultipleThreadIdc = uint16_t(NumberOfThreads(encoder_thread_limit_, config.width, config.height,
                                                             number_of_cores_));
        SSpatialLayerConfig& spatial = params.sSpatialLayers[0];
        spatial.iVideoWidth = config.width;
        spatial.iVideoHeight = config.height;
        spatial.fFrameRate = config.max_frame_rate;
        spatial.iSpatialBitrate = int(config.target_bps);
        spatial.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
        params.iTemporalLayerNum = config.num_temporal_layers;
        // Temporal layers need more than the newest picture as a reference: three layers keep 2
        // reference frames, two keep 1. With a single layer the default stands.
        if (config.num_temporal_layers > 1)
            params.iNumRefFrame = config.num_temporal_layers - 1;
        switch (settings_.packetization_mode) {
        case RTC::H264PacketizationMode::SingleNalUnit:
            spatial.sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
            spatial.sSliceArgument.uiSliceNum = 1;
            spatial.sSliceArgument.uiSliceSizeConstraint = unsigned(max_payload_size_);
            // openh264 only cuts slices by size when it also knows the NAL limit; without it every
            // picture is one slice, which single NAL unit mode cannot send.
            params.uiMaxNalSize = unsigned(max_payload_size_);
            LOG(Halvoren::Logger::Debug, kCategory, "Encoder is configured with NALU constraint: %d bytes",
                int(max_payload_size_));
            break;
        case RTC::H264PacketizationMode::NonInterleaved:
            // One slice per picture is fine in this mode, as a NAL unit too large for a packet can
            // be sent in fragments.
            spatial.sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
            spatial.sSliceArgument.uiSliceNum = 1;
            break;
        }

        if (layer.encoder->InitializeExt(&params) != 0) {
            LOG(Halvoren::Logger::Error, kCategory, "%s", "Failed to initialize OpenH264 encoder");
            Release();
            return RTC::WEBRTC_VIDEO_CODEC_ERROR;
        }
        int video_format = videoFormatI420;
        layer.encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &video_format);

        const size_t capacity = size_t(stream.width) * stream.height * 3 / 2;
        layer.image = RTC::EncodedImage();
        layer.image.SetEncodedData(RTC::EncodedImageBuffer::Create(capacity));
        layer.image._encodedWidth = uint32_t(stream.width);
        layer.image._encodedHeight = uint32_t(stream.height);
        layer.image.set_size(0);

        layer.tl0sync_limit = uint8_t(config.num_temporal_layers);
        layer.scalability_mode = ScalabilityModeFromTemporalLayers(config.num_temporal_layers);
        layer.svc_controller.reset();
        if (layer.scalability_mode) {
            layer.svc_controller = RTC::CreateScalabilityStructure(*layer.scalability_mode);
            if (!layer.svc_controller) {
                LOG(Halvoren::Logger::Error, kCategory, "%s", "Failed to create scalability structure");
                Release();
                return RTC::WEBRTC_VIDEO_CODEC_ERROR;
            }
        }
    }

    // The last step, since SetRates sets options on encoders that must already be initialized.
    // Bitrates in the codec settings are in kbps, the allocation is in bits per second.
    const auto allocation = AllocateSimulcast(codec_, codec_.startBitrate * 1000);
    SetRates(RateControlParameters(allocation, double(codec_.maxFramerate)));
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

int32_t OpenH264Encoder::RegisterEncodeCompleteCallback(RTC::EncodedImageCallback* callback)
{
    encoded_image_callback_ = callback;
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

// Can be called at any time, including twice or halfway through a failed InitEncode, where layers
// not reached yet hold a null encoder. The registered callback is kept, so it need not be set
// again after a new InitEncode.
int32_t OpenH264Encoder::Release()
{
    while (!layers_.empty()) {
        if (layers_.back().encoder)
            WelsDestroySVCEncoder(layers_.back().encoder);
        layers_.pop_back();
    }
    downscaled_buffers_.clear();
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

// Sets the rate of each stream and turns streams on or off by it: zero stops a stream, and a later
// non-zero rate starts it again with a key frame request. A call with an invalid frame rate
// changes nothing.
void OpenH264Encoder::SetRates(const RateControlParameters& parameters)
{
    if (layers_.empty()) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s", "SetRates() while uninitialized");
        return;
    }
    // The frame rate is stored as a whole number in codec_.maxFramerate, where a value such as 0.5
    // would become 0.
    if (parameters.framerate_fps < 1.0) {
        LOG(Halvoren::Logger::Warning, kCategory, "Invalid frame rate: %f", parameters.framerate_fps);
        return;
    }
    if (parameters.bitrate.get_sum_bps() == 0) {
        for (auto& layer : layers_)
            layer.config.SetStreamState(false);
        return;
    }
    codec_.maxFramerate = uint32_t(parameters.framerate_fps);
    for (auto& layer : layers_) {
        LayerConfig& config = layer.config;
        // The allocation is ordered by stream, not by position in layers_, so the lookup has to
        // use simulcast_idx.
        config.target_bps = parameters.bitrate.GetSpatialLayerSum(size_t(config.simulcast_idx));
        config.max_frame_rate = float(parameters.framerate_fps);
        if (config.target_bps == 0) {
            config.SetStreamState(false);
            continue;
        }
        config.SetStreamState(true);
        SBitrateInfo bitrate {};
        bitrate.iLayer = SPATIAL_LAYER_ALL;
        bitrate.iBitrate = int(config.target_bps);
        layer.encoder->SetOption(ENCODER_OPTION_BITRATE, &bitrate);
        layer.encoder->SetOption(ENCODER_OPTION_FRAME_RATE, &config.max_frame_rate);
    }
}

// Serves the layers in turn, largest first. An openh264 error ends the call at once, so layers
// already handled have reached the callback while the remaining ones get nothing for this frame.
int32_t OpenH264Encoder::Encode(const RTC::VideoFrame& input_frame,
                                const std::vector<RTC::VideoFrameType>* frame_types)
{
    if (layers_.empty())
        return RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    if (!encoded_image_callback_) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s",
            "InitEncode() has been called, but an encode callback function has not been set");
        return RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED;
    }
    const auto source = input_frame.video_frame_buffer();
    // This reference has to live until the loop below is done, because the first layer's picture
    // points straight into the buffer.
    RTC::scoped_refptr<RTC::I420BufferInterface> frame_buffer = source ? source->ToI420() : nullptr;
    if (!frame_buffer) {
        LOG(Halvoren::Logger::Error, kCategory, "Failed to convert %s image to I420, can't encode frame",
            source ? RTC::VideoFrameBufferTypeToString(source->type()) : "empty");
        return RTC::WEBRTC_VIDEO_CODEC_ENCODER_FAILURE;
    }
    // Layers share the size of the codec they were set up for; a frame of another size would make the
    // planes openh264 reads smaller than it expects.
    if (frame_buffer->width() != layers_[0].config.width || frame_buffer->height() != layers_[0].config.height) {
        LOG(Halvoren::Logger::Error, kCategory, "Frame of %dx%d given to an encoder set up for %dx%d",
            frame_buffer->width(), frame_buffer->height(), layers_[0].config.width, layers_[0].config.height);
        return RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER;
    }

    // A request from one sending layer turns into a key frame for all layers encoded in this call.
    // A key frame asked for through frame_types affects just the stream it names.
    bool send_key_frame = false;
    for (const auto& layer : layers_)
        if (layer.config.key_frame_request && layer.config.sending) {
            send_key_frame = true;
            break;
        }

    // Frame types come one per simulcast stream.
    auto frame_type_of = [&](const Layer& layer) -> std::optional<RTC::VideoFrameType> {
        const size_t index = size_t(layer.config.simulcast_idx);
        // Without an entry the layer is encoded as usual, with no particular type asked for.
        if (!frame_types || index >= frame_types->size())
            return std::nullopt;
        return (*frame_types)[index];
    };
    // openh264 takes milliseconds. The NTP time is used when it is set, otherwise the microsecond
    // timestamp divided by 1000.
    const int64_t timestamp_ms = input_frame.ntp_time_ms() > 0 ? input_frame.ntp_time_ms()
                                                               : input_frame.timestamp_us() / 1000;

    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        LayerConfig& config = layer.config;
        SSourcePicture& picture = layer.picture;
        std::memset(&picture, 0, sizeof picture);
        picture.iPicWidth = config.width;
        picture.iPicHeight = config.height;
        picture.iColorFormat = videoFormatI420;
        picture.uiTimeStamp = timestamp_ms;
        if (i == 0) {
            picture.iStride[0] = frame_buffer->StrideY();
            picture.iStride[1] = frame_buffer->StrideU();
            picture.iStride[2] = frame_buffer->StrideV();
            // The picture struct has no const pointers, but openh264 treats these planes as input.
            picture.pData[0] = const_cast<uint8_t*>(frame_buffer->DataY());
            picture.pData[1] = const_cast<uint8_t*>(frame_buffer->DataU());
            picture.pData[2] = const_cast<uint8_t*>(frame_buffer->DataV());
        } else {
            const SSourcePicture& above = layers_[i - 1].picture;
            RTC::I420Buffer& target = *downscaled_buffers_[i - 1];
            picture.iStride[0] = target.StrideY();
            picture.iStride[1] = target.StrideU();
            picture.iStride[2] = target.StrideV();
            picture.pData[0] = target.MutableDataY();
            picture.pData[1] = target.MutableDataU();
            picture.pData[2] = target.MutableDataV();
            // Scaling runs in a chain, such as 1280x720 to 640x360 to 320x180, so each step reads
            // the picture prepared in the previous round.
            libyuv::I420Scale(above.pData[0], above.iStride[0], above.pData[1], above.iStride[1], above.pData[2],
                              above.iStride[2], above.iPicWidth, above.iPicHeight, picture.pData[0],
                              picture.iStride[0], picture.pData[1], picture.iStride[1], picture.pData[2],
                              picture.iStride[2], picture.iPicWidth, picture.iPicHeight, libyuv::kFilterBox);
        }

        // The check comes after scaling on purpose: a stopped layer is not encoded, but the next
        // smaller one still takes its picture from it.
        if (!config.sending)
            continue;
        const auto requested = frame_type_of(layer);
        // The caller wants no frame from this stream now. Leaving before the key frame handling
        // keeps an open request for a later frame.
        if (requested == RTC::VideoFrameType::kEmptyFrame)
            continue;
        const bool key_frame = send_key_frame || requested == RTC::VideoFrameType::kVideoFrameKey;
        if (key_frame) {
            layer.encoder->ForceIntraFrame(true, -1);
            config.key_frame_request = false;
        }
        std::vector<RTC::ScalableVideoController::LayerFrameConfig> layer_frames;
        if (layer.svc_controller) {
            // The controller plans which frames this one depends on and has to restart its pattern
            // together with the encoder, hence the same key_frame flag.
            layer_frames = layer.svc_controller->NextFrameConfig(key_frame);
            // A structure with no frame to give is one whose every layer lost its bitrate.
            if (layer_frames.empty())
                continue;
        }

        SFrameBSInfo info;
        std::memset(&info, 0, sizeof info);
        const int result = layer.encoder->EncodeFrame(&picture, &info);
        if (result != 0) {
            LOG(Halvoren::Logger::Error, kCategory, "OpenH264 frame encoding failed, EncodeFrame returned %d", result);
            return RTC::WEBRTC_VIDEO_CODEC_ERROR;
        }

        RTC::EncodedImage& image = layer.image;
        image._encodedWidth = uint32_t(config.width);
        image._encodedHeight = uint32_t(config.height);
        image.SetRtpTimestamp(input_frame.rtp_timestamp());
        image.SetColorSpace(input_frame.color_space());
        image.SetFrameType(ConvertToVideoFrameType(info.eFrameType));
        image.SetSpatialIndex(config.simulcast_idx);
        image.SetTemporalIndex(std::nullopt);

        // One access unit: every NAL unit of every layer record, start codes included, in openh264's order.
        size_t total = 0;
        for (int l = 0; l < info.iLayerNum; ++l)
            for (int n = 0; n < info.sLayerInfo[l].iNalCount; ++n)
                total += size_t(info.sLayerInfo[l].pNalLengthInByte[n]);
        // A fresh buffer for each picture means that a receiver still holding the previous one
        // does not see it overwritten.
        auto buffer = RTC::EncodedImageBuffer::Create(total);
        size_t length = 0;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo& record = info.sLayerInfo[l];
            size_t record_length = 0;
            for (int n = 0; n < record.iNalCount; ++n)
                record_length += size_t(record.pNalLengthInByte[n]);
            // A record's NAL units lie back to back in pBsBuf, so one copy takes them together:
            // lengths 20, 8 and 3000 move 3028 bytes. The sums are the same as for total, so the
            // copies exactly fill the buffer.
            std::memcpy(buffer->data() + length, record.pBsBuf, record_length);
            length += record_length;
        }
        image.SetEncodedData(buffer);
        image.set_size(length);
        // Rate control may skip a picture when frame dropping is on. There is nothing to deliver
        // then, and the callback is not called.
        if (image.size() == 0)
            continue;

        h264_bitstream_parser_.ParseBitstream(RTC::ArrayView<const uint8_t>(image.data(), image.size()));
        // The QP is read back from the slices just written; -1 marks it as unknown.
        image.qp_ = h264_bitstream_parser_.GetLastSliceQp().value_or(-1);

        RTC::CodecSpecificInfo codec_specific;
        codec_specific.codecType = RTC::kVideoCodecH264;
        codec_specific.codecSpecific.H264.packetization_mode = settings_.packetization_mode;
        codec_specific.codecSpecific.H264.temporal_idx = RTC::kNoTemporalIdx;
        codec_specific.codecSpecific.H264.idr_frame = info.eFrameType == videoFrameTypeIDR;
        codec_specific.codecSpecific.H264.base_layer_sync = false;
        // openh264's own periodic IDR restarts the structure as a requested key frame does.
        if (layer.svc_controller && image.IsKey() && !layer_frames[0].IsKeyframe()) {
            layer_frames = layer.svc_controller->NextFrameConfig(true);
        }
        if (config.num_temporal_layers > 1) {
            const uint8_t tid = info.sLayerInfo[0].uiTemporalId;
            codec_specific.codecSpecific.H264.temporal_idx = tid;
            // A frame is a sync point if no frame of its own or a lower temporal layer above the
            // base has come since the last base frame. With 3 layers and the order 0, 2, 1, 2 the
            // limit starts at 3: the first 2 syncs and lowers it to 2, the 1 syncs and lowers it
            // to 1, and the second 2 does not sync.
            codec_specific.codecSpecific.H264.base_layer_sync = tid > 0 && tid < layer.tl0sync_limit;
            if (layer.svc_controller) {
                // The planned dependencies describe a frame of another temporal layer. Sending
                // them would mislead the receiver, so the frame is dropped before the callback.
                if (tid != layer_frames[0].TemporalId()) {
                    LOG(Halvoren::Logger::Warning, kCategory, "Encoder produced a frame with temporal ID %d, expected %d",
                        int(tid), layer_frames[0].TemporalId());
                    continue;
                }
                image.SetTemporalIndex(tid);
            }
            if (codec_specific.codecSpecific.H264.base_layer_sync)
                layer.tl0sync_limit = tid;
            // A base frame opens a new round in which each higher layer can sync again.
            if (tid == 0)
                layer.tl0sync_limit = uint8_t(config.num_temporal_layers);
        }
        if (layer.svc_controller) {
            codec_specific.generic_frame_info = layer.svc_controller->OnEncodeDone(layer_frames[0]);
            // A receiver can only read the frames' templates once it has the structure they point into.
            if (image.IsKey())
                codec_specific.template_structure = layer.svc_controller->DependencyStructure();
            codec_specific.scalability_mode = layer.scalability_mode;
        }
        // Called once per delivered stream, within Encode. The codec information is a local, so
        // its pointer is good only until the callback returns.
        encoded_image_callback_->OnEncodedImage(image, &codec_specific);
    }
    return RTC::WEBRTC_VIDEO_CODEC_OK;
}

// Can be asked before InitEncode too; the mapped resolution is then left unset. Afterwards it is
// the size of the smallest layer.
RTC::VideoEncoder::EncoderInfo OpenH264Encoder::GetEncoderInfo() const
{
    EncoderInfo info;
    // Encode converts frames to I420 before use, so a native handle would not reach openh264 as it
    // is.
    info.supports_native_handle = false;
    info.implementation_name = "OpenH264";
    info.scaling_settings = ScalingSettings(kLowH264QpThreshold, kHighH264QpThreshold);
    info.is_hardware_accelerated = false;
    info.supports_simulcast = true;
    info.preferred_pixel_formats = {RTC::VideoFrameBuffer::Type::kI420};
    // Layers are kept in encoder order, largest first.
    if (!layers_.empty())
        info.mapped_resolution = Resolution {layers_.back().config.width, layers_.back().config.height};
    return info;
}

} // namespace Halvoren
