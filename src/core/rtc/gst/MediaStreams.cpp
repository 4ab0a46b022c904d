#include "rtc/gst/MediaStreams.h"

#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/RtpPacer.h"
#include "rtc/gst/RtpPacketSize.h"

#include "log/Logger.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioMixerImpl.h"
#include "rtc/base/CpuInfo.h"
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/audio/FrameCombiner.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace Halvoren::RTC::Gst {

namespace {
constexpr const char* kCategory = "WebRTC";
// Frames that may wait behind a slow encode while the encoder keeps up on average: two frame intervals
// of latency at most, enough for a key frame or a busy moment of the machine.
constexpr size_t kMaxWaitingFrames = 2;
// The rate an encoder that cannot keep up is sent leaves it this much of each frame's interval spare,
// so that its next frame does not come while it still works.
constexpr double kHeldRateHeadroom = 1.15;
// ... once its encode takes this many frame intervals; below, it is sent the rate it holds exactly.
constexpr double kHeadroomFrom = 1.5;
// How long a received level stands without new audio: longer than a packet and the network's usual
// jitter, shorter than the statistics' one-second cycle.
constexpr int64_t kLevelHeldMs = 500;
}

// ---- VideoSendStream

VideoSendStream::VideoSendStream(GstElement* appsrc, VideoEncoderFactory* factory, SdpVideoFormat format,
                                 std::shared_ptr<RtpPacer> pacer)
    : appsrc_(GST_ELEMENT(gst_object_ref(appsrc))), factory_(factory), format_(std::move(format)), pacer_(std::move(pacer))
{
    if (pacer_)
        pacer_->SetTargetBitrate(targetBps_);
    thread_ = std::thread([this] { Run(); });
}

VideoSendStream::~VideoSendStream()
{
    Stop();
    gst_object_unref(appsrc_);
}

void VideoSendStream::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void VideoSendStream::OnFrame(const VideoFrame& frame)
{
    bool queued = false;
    // Set when the encoder starts or stops falling behind: the rate it holds, or 0 once it keeps up.
    std::optional<double> held;
    {
        std::lock_guard lock(mutex_);
        if (!active_ || stopping_)
            return;
        const int64_t now = TimeMicros();
        if (lastFrameUs_ && now > lastFrameUs_) {
            const double interval = double(now - lastFrameUs_);
            intervalUs_ = intervalUs_ > 0 ? 0.9 * intervalUs_ + 0.1 * interval : interval;
        }
        lastFrameUs_ = now;
        // An encoder that cannot keep up gets the share of the frames it holds with some headroom,
        // spread evenly: each then finds it idle, instead of waiting for it and being replaced by the
        // next. One that keeps up on average gets every frame. Its rate control keeps the nominal
        // rate's bits a frame: told the lower rate, it spent the whole bitrate on fewer, larger frames,
        // each slower to encode, send and decode, and the rate held fell further (2160p VP9 on two
        // cores: 2 frames a second).
        const bool behind = encodeUs_ > 0 && intervalUs_ > 0 && encodeUs_ >= intervalUs_;
        // Just behind, the headroom would cost more frames than the encoder loses anyway.
        const double headroom = encodeUs_ >= kHeadroomFrom * intervalUs_ ? kHeldRateHeadroom : 1.0;
        const double share = behind ? intervalUs_ / (encodeUs_ * headroom) : 1.0;
        // Logged once as it falls behind, and once when it has caught up with room to spare.
        if (behind && !falling_) {
            falling_ = true;
            held = share * 1e6 / intervalUs_;
        } else if (falling_ && (encodeUs_ <= 0 || encodeUs_ * kHeldRateHeadroom < intervalUs_)) {
            falling_ = false;
            held = 0.0;
        }
        credit_ += share;
        if (credit_ < 1.0 - 1e-9) {
            ++counters_.framesDropped;
        } else {
            credit_ = std::min(credit_ - 1.0, 1.0);
            const size_t room = behind ? 1 : kMaxWaitingFrames;
            while (waiting_.size() >= room) {
                waiting_.pop_front();
                ++counters_.framesDropped;
            }
            waiting_.push_back(frame);
            queued = true;
        }
    }
    if (held && *held > 0)
        LOG(Halvoren::Logger::Info, kCategory, "Encoder behind at %dx%d: %.1f frames a second sent", frame.width(),
            frame.height(), *held);
    else if (held)
        LOG(Halvoren::Logger::Info, kCategory, "Encoder keeps up at %dx%d again", frame.width(), frame.height());
    if (queued)
        wake_.notify_one();
}

void VideoSendStream::RequestKeyFrame()
{
    std::lock_guard lock(mutex_);
    keyFrameRequested_ = true;
    ++counters_.keyFrameRequests;
}

void VideoSendStream::SetKeyFrameRefresh(int64_t intervalUs)
{
    std::lock_guard lock(mutex_);
    keyFrameRefreshUs_ = std::max<int64_t>(intervalUs, 0);
}

void VideoSendStream::SetRetransmission(std::weak_ptr<RetransmissionBuffer> retransmission)
{
    std::lock_guard lock(mutex_);
    retransmission_ = std::move(retransmission);
}

void VideoSendStream::SetTargetBitrate(int bps)
{
    if (pacer_)
        pacer_->SetTargetBitrate(bps);
    std::lock_guard lock(mutex_);
    if (bps != targetBps_) {
        targetBps_ = bps;
        ratesChanged_ = true;
    }
}

void VideoSendStream::SetHoldToTarget(bool hold)
{
    std::lock_guard lock(mutex_);
    // What went out before counts for nothing: an encoder above a target it was free to pass would
    // otherwise have its frames given up for as long as it had been above.
    const bool accounted = AccountedLocked();
    holdToTarget_ = hold;
    if (!accounted && AccountedLocked())
        aheadBits_ = 0;
}

void VideoSendStream::SetLinkLimited(bool limited)
{
    std::lock_guard lock(mutex_);
    const bool accounted = AccountedLocked();
    linkLimited_ = limited;
    if (!accounted && AccountedLocked())
        aheadBits_ = 0;
}

void VideoSendStream::SetResolutionMayFall(bool allowed)
{
    std::lock_guard lock(mutex_);
    resolutionMayFall_ = allowed;
}

void VideoSendStream::DrainAheadLocked(int64_t nowUs)
{
    if (aheadAtUs_ && nowUs > aheadAtUs_)
        aheadBits_ = std::max(0.0, aheadBits_ - double(targetBps_) * double(nowUs - aheadAtUs_) / 1e6);
    aheadAtUs_ = std::max(aheadAtUs_, nowUs);
}

void VideoSendStream::SetActive(bool active)
{
    std::lock_guard lock(mutex_);
    if (active && !active_)
        keyFrameRequested_ = true;
    active_ = active;
}

VideoSendCounters VideoSendStream::counters() const
{
    std::lock_guard lock(mutex_);
    auto counters = counters_;
    counters.targetBps = targetBps_;
    return counters;
}

void VideoSendStream::Run()
{
    for (;;) {
        VideoFrame frame;
        bool key;
        std::optional<int> rate;
        int step = 0;
        int stepBefore = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                break;
            frame = std::move(waiting_.front());
            waiting_.pop_front();
            const int64_t now = TimeMicros();
            DrainAheadLocked(now);
            const bool limited = AccountedLocked();
            const bool overBudget = limited && aheadBits_ > AllowanceBitsLocked();
            const bool givenUp = holdToTarget_ && overBudget;
            stepBefore = steps_.Step();
            double share = 0;
            if (resolutionMayFall_ && frame.video_frame_buffer()) {
                steps_.OnFrame(now, overBudget);
                share = steps_.GivenUpShare(now);
                step = steps_.Update(now, {frame.width(), frame.height()}, targetBps_, limited);
            }
            if (step != stepBefore) {
                const auto size = ResolutionSteps::Scaled({frame.width(), frame.height()}, step);
                LOG(Halvoren::Logger::Info, kCategory, "Target %d kbit/s%s, %.0f %% of the frames given up: encoding %dx%d of %dx%d",
                    targetBps_ / 1000, limited ? " (the link's)" : "", std::max(0.0, share) * 100, size.width,
                    size.height, frame.width(), frame.height());
            }
            if (givenUp) {
                ++counters_.framesDropped;
                continue;
            }
            key = keyFrameRequested_
                || (keyFrameRefreshUs_ > 0 && lastKeyFrameUs_ > 0 && TimeMicros() - lastKeyFrameUs_ >= keyFrameRefreshUs_);
            keyFrameRequested_ = false;
            if (ratesChanged_)
                rate = targetBps_;
            ratesChanged_ = false;
        }
        if (!frame.video_frame_buffer())
            continue;
        if (step > 0) {
            const auto size = ResolutionSteps::Scaled({frame.width(), frame.height()}, step);
            auto scaled = frame.video_frame_buffer()->Scale(size.width, size.height);
            if (!scaled) {
                LOG(Halvoren::Logger::Warning, kCategory, "Could not scale a %dx%d frame to %dx%d: sent at its own size",
                    frame.width(), frame.height(), size.width, size.height);
            } else {
                frame.set_video_frame_buffer(scaled);
            }
        }
        const bool setUp = !encoder_ || frame.width() != encoderWidth_ || frame.height() != encoderHeight_;
        if (setUp) {
            if (encoder_)
                encoder_->Release();
            encoder_ = factory_ ? factory_->CreateVideoEncoder(format_) : nullptr;
            if (!encoder_) {
                LOG(Halvoren::Logger::Error, kCategory, "No encoder for %s", format_.ToString().c_str());
                std::lock_guard lock(mutex_);
                stopping_ = true;
                break;
            }
            VideoCodec codec;
            codec.codecType = PayloadStringToCodecType(format_.name.c_str());
            codec.width = uint16_t(frame.width());
            codec.height = uint16_t(frame.height());
            codec.maxFramerate = 60;
            codec.startBitrate = unsigned(targetBps_ / 1000);
            codec.maxBitrate = codec.startBitrate * 4;
            codec.minBitrate = 30;
            codec.numberOfSimulcastStreams = 1;
            // The codecs choose their threads by picture size from the cores this process may use.
            VideoEncoder::Settings settings(VideoEncoder::Capabilities(false), CpuInfo::DetectNumberOfCores(),
                                            kMaxRtpPayloadSize);
            settings.encoder_thread_limit = settings.number_of_cores;
            if (encoder_->InitEncode(&codec, settings) != WEBRTC_VIDEO_CODEC_OK) {
                LOG(Halvoren::Logger::Error, kCategory, "Encoder initialisation failed for %dx%d", frame.width(),
                    frame.height());
                encoder_.reset();
                continue;
            }
            encoder_->RegisterEncodeCompleteCallback(this);
            encoderWidth_ = frame.width();
            encoderHeight_ = frame.height();
            key = true;
            std::lock_guard lock(mutex_);
            rate = targetBps_;
        }
        if (rate) {
            VideoBitrateAllocation allocation;
            allocation.SetBitrate(0, 0, uint32_t(*rate));
            encoder_->SetRates(VideoEncoder::RateControlParameters(allocation, 30.0));
        }
        const std::vector<VideoFrameType> types {key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
        const int64_t encodeStart = TimeMicros();
        const bool encoded = encoder_->Encode(frame, &types) == WEBRTC_VIDEO_CODEC_OK;
        const double encodeUs = double(TimeMicros() - encodeStart);
        std::lock_guard lock(mutex_);
        counters_.totalEncodeTime += encodeUs / 1e6;
        // An encoder's first frame includes its set-up.
        if (!setUp)
            encodeUs_ = encodeUs_ > 0 ? 0.9 * encodeUs_ + 0.1 * encodeUs : encodeUs;
        if (!encoded)
            keyFrameRequested_ = true;
    }
    if (encoder_) {
        encoder_->Release();
        encoder_.reset();
    }
}

EncodedImageCallback::Result VideoSendStream::OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo*)
{
    if (!image.data() || image.size() == 0)
        return Result(Result::OK);
    if (image.ColorSpace() && image.ColorSpace() != sentColour_) {
        // Colorimetry in the caps: the payloader's colour-space header extension sends it on.
        sentColour_ = image.ColorSpace();
        GstCaps* caps = gst_app_src_get_caps(GST_APP_SRC(appsrc_));
        if (caps) {
            caps = gst_caps_make_writable(caps);
            gst_caps_set_simple(caps, "colorimetry", G_TYPE_STRING, ColorimetryString(*sentColour_).c_str(), nullptr);
            gst_app_src_set_caps(GST_APP_SRC(appsrc_), caps);
            gst_caps_unref(caps);
        }
    }
    // The access unit goes to the payloader without a copy; the buffer holds a reference to it.
    auto data = image.GetEncodedData();
    auto* held = data.release();
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(image.data()), image.size(), 0, image.size(), held,
        [](gpointer data) { static_cast<EncodedImageBufferInterface*>(data)->Release(); });
    // The newest frames go again ahead of a key frame only on a lossy link (while its refresh is on):
    // on a clean one every subscriber has them, and the copies would only lengthen a narrow link's queue.
    if (!image.IsKey())
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    else if (auto retransmission = [&] {
                 std::lock_guard lock(mutex_);
                 return keyFrameRefreshUs_ > 0 ? retransmission_.lock() : nullptr;
             }())
        retransmission->RepeatNewestFrames(TimeMicros());
    gst_app_src_push_buffer(GST_APP_SRC(appsrc_), buffer);
    std::lock_guard lock(mutex_);
    const int64_t now = TimeMicros();
    DrainAheadLocked(now);
    if (AccountedLocked())
        aheadBits_ += double(image.size()) * 8;
    // Unheld, every frame goes whatever the excess: kept at twice the allowance, it says the encoder
    // is above its target now, and comes back within the allowance soon after a smaller size fits.
    if (!holdToTarget_)
        aheadBits_ = std::min(aheadBits_, 2 * AllowanceBitsLocked());
    if (counters_.framesEncoded == 0)
        firstFrameUs_ = now;
    ++counters_.framesEncoded;
    if (image.IsKey()) {
        ++counters_.keyFramesEncoded;
        lastKeyFrameUs_ = now;
        steps_.OnKeyFrame(now);
    }
    counters_.width = image._encodedWidth;
    counters_.height = image._encodedHeight;
    if (now > firstFrameUs_)
        counters_.framesPerSecond = (counters_.framesEncoded - 1) * 1e6 / double(now - firstFrameUs_);
    return Result(Result::OK);
}

// ---- VideoReceiveStream

VideoReceiveStream::VideoReceiveStream(VideoDecoderFactory* factory, SdpVideoFormat format,
                                       scoped_refptr<AdaptedVideoTrackSource> source,
                                       std::function<void()> requestKeyFrame)
    : factory_(factory), format_(std::move(format)), source_(std::move(source)), requestKeyFrame_(std::move(requestKeyFrame))
{
}

VideoReceiveStream::~VideoReceiveStream()
{
    Stop();
}

void VideoReceiveStream::Stop()
{
    std::lock_guard decoding(decodingMutex_);
    stopped_ = true;
    if (decoder_)
        decoder_->Release();
    decoder_.reset();
}

void VideoReceiveStream::OnAccessUnit(GstBuffer* buffer, GstCaps* caps, int64_t waitedUs)
{
    std::lock_guard decoding(decodingMutex_);
    if (stopped_)
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    EncodedImage image;
    image.SetEncodedData(EncodedImageBuffer::Create(map.data, map.size));
    gst_buffer_unmap(buffer, &map);
    // The depayloader's colour-space header extension puts the sender's colorimetry into the caps.
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const char* colorimetryText = structure ? gst_structure_get_string(structure, "colorimetry") : nullptr;
    GstVideoColorimetry colorimetry;
    if (colorimetryText && gst_video_colorimetry_from_string(&colorimetry, colorimetryText))
        image.SetColorSpace(ColourFromColorimetry(colorimetry));
    const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    image.SetFrameType(key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta);
    if (GST_BUFFER_PTS_IS_VALID(buffer))
        image.SetRtpTimestamp(uint32_t(GST_BUFFER_PTS(buffer) * 90 / 1000000));
    {
        std::lock_guard lock(mutex_);
        ++counters_.framesReceived;
    }
    if (!decoder_) {
        // The media server's offers carry no fmtp: pick the decoder by codec.
        VideoDecoder::Settings settings;
        settings.set_codec_type(PayloadStringToCodecType(format_.name.c_str()));
        settings.set_number_of_cores(CpuInfo::DetectNumberOfCores());
        const auto formats = factory_ ? factory_->GetSupportedFormats() : std::vector<SdpVideoFormat>();
        const SdpVideoFormat* match = FuzzyMatchSdpVideoFormat(formats, format_);
        decoder_ = factory_ ? factory_->CreateVideoDecoder(match ? *match : format_) : nullptr;
        if (!decoder_ || !decoder_->Configure(settings)) {
            LOG(Halvoren::Logger::Error, kCategory, "No decoder for %s", format_.ToString().c_str());
            decoder_.reset();
            std::lock_guard lock(mutex_);
            ++counters_.framesDropped;
            return;
        }
        decoder_->RegisterDecodeCompleteCallback(this);
    }
    const int64_t now = TimeMicros();
    if (waitedUs > kMaxDecodeWaitUs && !key && !waitingForKeyFrame_) {
        LOG(Halvoren::Logger::Warning, kCategory, "Video decoding is %lld ms behind: skipping to the next key frame",
            static_cast<long long>(waitedUs / 1000));
        waitingForKeyFrame_ = true;
    }
    if (waitingForKeyFrame_ && !key) {
        {
            std::lock_guard lock(mutex_);
            ++counters_.framesDropped;
        }
        RequestKeyFrameLimited(now);
        return;
    }
    const int64_t decodeStart = TimeMicros();
    const bool decoded = decoder_->Decode(image, false, 0) == WEBRTC_VIDEO_CODEC_OK;
    {
        std::lock_guard lock(mutex_);
        counters_.totalDecodeTime += double(TimeMicros() - decodeStart) / 1e6;
    }
    if (!decoded) {
        waitingForKeyFrame_ = true;
        {
            std::lock_guard lock(mutex_);
            ++counters_.framesDropped;
        }
        RequestKeyFrameLimited(now);
        return;
    }
    waitingForKeyFrame_ = false;
    if (key) {
        std::lock_guard lock(mutex_);
        ++counters_.keyFramesDecoded;
    }
}

void VideoReceiveStream::OnRtpPacket(uint16_t sequenceNumber, bool placeholder)
{
    std::lock_guard decoding(decodingMutex_);
    if (stopped_)
        return;
    // The key frame it stands aside for was asked for already.
    if (placeholder) {
        waitingForKeyFrame_ = true;
        lastSequenceNumber_ = sequenceNumber;
        return;
    }
    if (lastSequenceNumber_) {
        const uint16_t ahead = uint16_t(sequenceNumber - *lastSequenceNumber_);
        // The jitter buffer lets packets go in order: a step of more than one is loss it gave up on.
        if (ahead == 0 || ahead >= 0x8000)
            return;
        if (ahead > 1) {
            if (!waitingForKeyFrame_)
                LOG(Halvoren::Logger::Debug, kCategory, "%u video packets lost: waiting for a key frame", unsigned(ahead - 1));
            waitingForKeyFrame_ = true;
            std::lock_guard lock(mutex_);
            ++counters_.sequenceGaps;
        }
    }
    lastSequenceNumber_ = sequenceNumber;
    if (waitingForKeyFrame_)
        RequestKeyFrameLimited(TimeMicros());
}

void VideoReceiveStream::OnStalledGap()
{
    std::lock_guard decoding(decodingMutex_);
    if (stopped_)
        return;
    LOG(Halvoren::Logger::Debug, kCategory, "A video packet is still missing: asking for a key frame");
    RequestKeyFrameLimited(TimeMicros());
}

void VideoReceiveStream::RequestKeyFrameLimited(int64_t nowUs)
{
    if (lastKeyRequestUs_ && nowUs - lastKeyRequestUs_ < kKeyFrameRequestIntervalUs)
        return;
    lastKeyRequestUs_ = nowUs;
    {
        std::lock_guard lock(mutex_);
        ++counters_.keyFrameRequests;
    }
    if (requestKeyFrame_)
        requestKeyFrame_();
}

int32_t VideoReceiveStream::Decoded(VideoFrame& frame)
{
    const int64_t now = TimeMicros();
    {
        std::lock_guard lock(mutex_);
        if (counters_.framesDecoded == 0)
            firstFrameUs_ = now;
        ++counters_.framesDecoded;
        counters_.width = uint32_t(frame.width());
        counters_.height = uint32_t(frame.height());
        if (now > firstFrameUs_)
            counters_.framesPerSecond = (counters_.framesDecoded - 1) * 1e6 / double(now - firstFrameUs_);
        // A freeze: a gap of three average intervals and at least 150 ms more than the average.
        if (lastFrameUs_) {
            const double interval = double(now - lastFrameUs_);
            if (averageIntervalUs_ > 0 && interval >= std::max(3 * averageIntervalUs_, averageIntervalUs_ + 150000)) {
                ++counters_.freezeCount;
                counters_.totalFreezesDuration += interval / 1e6;
            }
            averageIntervalUs_ = averageIntervalUs_ > 0 ? 0.9 * averageIntervalUs_ + 0.1 * interval : interval;
        }
        lastFrameUs_ = now;
    }
    frame.set_timestamp_us(now);
    source_->OnFrame(frame);
    return 0;
}

VideoReceiveCounters VideoReceiveStream::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

// ---- AudioSendStream

AudioSendStream::AudioSendStream(GstElement* appsrc, scoped_refptr<AudioEncoderFactory> factory, SdpAudioFormat format,
                                 int payloadType)
    : appsrc_(GST_ELEMENT(gst_object_ref(appsrc)))
{
    if (factory)
        encoder_ = factory->MakeAudioEncoder(payloadType, format, std::nullopt);
    if (!encoder_)
        LOG(Halvoren::Logger::Error, kCategory, "No audio encoder for %s", format.ToString().c_str());
}

AudioSendStream::~AudioSendStream()
{
    gst_object_unref(appsrc_);
}

void AudioSendStream::OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                             size_t number_of_frames)
{
    std::lock_guard lock(mutex_);
    if (!encoder_ || !audio_data)
        return;
    if (bits_per_sample != 16 || sample_rate < 100 || number_of_channels == 0
        || number_of_frames != size_t(sample_rate / 100)) {
        if (!warnedFormat_)
            LOG(Halvoren::Logger::Warning, kCategory, "Dropping audio blocks of %d Hz, %d channels, %d frames",
                sample_rate, int(number_of_channels), int(number_of_frames));
        warnedFormat_ = true;
        return;
    }
    // The encoder's format decides: remix the channels, then resample the block.
    const int rate = encoder_->SampleRateHz();
    const size_t channels = encoder_->NumChannels();
    const int16_t* samples = static_cast<const int16_t*>(audio_data);
    if (number_of_channels != channels) {
        remixed_.resize(number_of_frames * channels);
        for (size_t f = 0; f < number_of_frames; ++f)
            for (size_t c = 0; c < channels; ++c)
                remixed_[f * channels + c] =
                    int16_t(std::clamp(RemixedSample(samples, number_of_channels, f, c, channels), -32768, 32767));
        samples = remixed_.data();
    }
    if (sample_rate != rate) {
        resampled_.resize(size_t(rate / 100) * channels);
        if (resampler_.InitializeIfNeeded(sample_rate, rate, channels) != 0
            || resampler_.Resample(ArrayView<const int16_t>(samples, number_of_frames * channels), resampled_) < 0)
            return;
        samples = resampled_.data();
    }
    const size_t blockSamples = size_t(rate / 100) * channels;
    if (!active_) {
        silence_.assign(blockSamples, 0);
        samples = silence_.data();
    }
    encoded_.Clear();
    const auto info = encoder_->Encode(rtpTimestamp_, ArrayView<const int16_t>(samples, blockSamples), &encoded_);
    rtpTimestamp_ += uint32_t(encoder_->RtpTimestampRateHz() / 100);
    if (info.encoded_bytes == 0)
        return;
    gst_app_src_push_buffer(GST_APP_SRC(appsrc_), gst_buffer_new_memdup(encoded_.data(), info.encoded_bytes));
}

// ---- AudioReceiveStream

namespace {
std::atomic<int> nextReceiveSsrc {1};
// A device that stopped pulling must not grow the buffer.
constexpr size_t kMaxBufferedMs = 200;

// The bytes of a payload the depayloader cut out of a received packet, without a copy of its own: the
// network source's thread wrote them, and the packet came to this (the jitter buffer's) thread through
// GStreamer's queues, under GLib's futex locks that ThreadSanitizer cannot see. The suppressions file
// names this function for that hand-over alone.
std::optional<Buffer> CopyReceivedPayload(GstBuffer* buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return std::nullopt;
    Buffer payload(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    return payload;
}
}

AudioReceiveStream::AudioReceiveStream(scoped_refptr<AudioDecoderFactory> factory, SdpAudioFormat format,
                                       scoped_refptr<AudioSource> source, scoped_refptr<AudioTrack> track)
    : source_(std::move(source)), track_(std::move(track)), ssrc_(nextReceiveSsrc++)
{
    if (factory)
        decoder_ = factory->MakeAudioDecoder(format, std::nullopt);
    if (!decoder_)
        LOG(Halvoren::Logger::Error, kCategory, "No audio decoder for %s", format.ToString().c_str());
}

AudioReceiveStream::~AudioReceiveStream() = default;

void AudioReceiveStream::OnPayload(GstBuffer* buffer)
{
    if (!decoder_ || decoder_->Channels() == 0)
        return;
    auto payload = CopyReceivedPayload(buffer);
    if (!payload)
        return;
    // The decoder cuts long payloads (L16) into frames it can decode one by one.
    for (auto& result : decoder_->ParsePayload(std::move(*payload), 0)) {
        if (result.priority != 0 || !result.frame)
            continue;
        // Room for the longest Opus packet when the frame cannot tell its length.
        const size_t duration = result.frame->Duration();
        pcm_.resize((duration ? duration : size_t(decoder_->SampleRateHz()) * 120 / 1000) * decoder_->Channels());
        const auto decoded = result.frame->Decode(pcm_);
        if (!decoded || decoded->num_decoded_samples == 0) {
            LOG(Halvoren::Logger::Verbose, kCategory, "%s", "Dropping an undecodable audio frame");
            continue;
        }
        Deliver(pcm_.data(), decoded->num_decoded_samples);
    }
}

void AudioReceiveStream::Deliver(const int16_t* samples, size_t count)
{
    const int rate = decoder_->SampleRateHz();
    const size_t channels = decoder_->Channels();
    const size_t blockSamples = size_t(rate / 100) * channels;
    double energy = 0;
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::abs(int(samples[i])));
        const double s = samples[i] / 32768.0;
        energy += s * s;
    }
    audioLevel_ = std::min(1.0, peak / 32767.0);
    levelAtMs_ = TimeMillis();
    totalEnergy_ = totalEnergy_ + energy / double(channels) / rate;
    totalSamples_ += uint64_t(count) / channels;
    for (size_t offset = 0; blockSamples > 0 && offset + blockSamples <= count; offset += blockSamples)
        source_->OnData(samples + offset, 16, rate, channels, blockSamples / channels);
    std::lock_guard lock(mutex_);
    fifo_.insert(fifo_.end(), samples, samples + count);
    const size_t limit = blockSamples * kMaxBufferedMs / 10;
    if (fifo_.size() > limit)
        fifo_.erase(fifo_.begin(), fifo_.begin() + long(fifo_.size() - limit));
}

double AudioReceiveStream::audioLevel() const
{
    return TimeMillis() - levelAtMs_ <= kLevelHeldMs ? audioLevel_.load() : 0.0;
}

int AudioReceiveStream::PreferredSampleRate() const
{
    return decoder_ ? decoder_->SampleRateHz() : 48000;
}

AudioMixer::Source::AudioFrameInfo AudioReceiveStream::GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame)
{
    if (!decoder_)
        return AudioFrameInfo::kError;
    const int rate = decoder_->SampleRateHz();
    const size_t channels = decoder_->Channels();
    const size_t samples = size_t(rate / 100) * channels;
    block_.resize(samples);
    {
        std::lock_guard lock(mutex_);
        if (fifo_.size() < samples)
            return AudioFrameInfo::kMuted;
        std::copy_n(fifo_.begin(), samples, block_.begin());
        fifo_.erase(fifo_.begin(), fifo_.begin() + long(samples));
    }
    // A disabled track still drains, so it comes back without stale audio.
    if (!track_->enabled())
        return AudioFrameInfo::kMuted;
    const double volume = source_->volume();
    if (volume != 1.0)
        for (auto& sample : block_)
            sample = int16_t(std::clamp(std::lround(sample * volume), -32768L, 32767L));
    if (resampler_.InitializeIfNeeded(rate, sample_rate_hz, channels) != 0)
        return AudioFrameInfo::kError;
    const size_t outSamples = size_t(sample_rate_hz / 100) * channels;
    if (outSamples > AudioFrame::kMaxDataSizeSamples)
        return AudioFrameInfo::kError;
    audio_frame->UpdateFrame(0, nullptr, size_t(sample_rate_hz / 100), sample_rate_hz, AudioFrame::kNormalSpeech,
                             AudioFrame::kVadUnknown, channels);
    if (resampler_.Resample(block_, ArrayView<int16_t>(audio_frame->mutable_data(), outSamples)) < 0)
        return AudioFrameInfo::kError;
    return AudioFrameInfo::kNormal;
}

// ---- AudioState

AudioState::AudioState() : mixer_(AudioMixerImpl::Create()), mixFrame_(std::make_unique<AudioFrame>()) {}

AudioState::~AudioState() = default;

void AudioState::SetMixer(scoped_refptr<AudioMixer> mixer)
{
    if (mixer)
        mixer_ = std::move(mixer);
}

void AudioState::AddStream(AudioReceiveStream* stream)
{
    mixer_->AddSource(stream);
}

void AudioState::RemoveStream(AudioReceiveStream* stream)
{
    mixer_->RemoveSource(stream);
}

int32_t AudioState::NeedMorePlayData(size_t nSamples, size_t nBytesPerSample, size_t nChannels, uint32_t samplesPerSec,
                                     void* audioSamples, size_t& nSamplesOut, int64_t* elapsed_time_ms,
                                     int64_t* ntp_time_ms)
{
    nSamplesOut = 0;
    if (!audioSamples || nChannels == 0 || nBytesPerSample != 2 * nChannels)
        return -1;
    PullRenderData(16, int(samplesPerSec), nChannels, nSamples, audioSamples, elapsed_time_ms, ntp_time_ms);
    nSamplesOut = nSamples;
    return 0;
}

void AudioState::PullRenderData(int bits_per_sample, int sample_rate, size_t number_of_channels,
                                size_t number_of_frames, void* audio_data, int64_t* elapsed_time_ms,
                                int64_t* ntp_time_ms)
{
    if (elapsed_time_ms)
        *elapsed_time_ms = -1;
    if (ntp_time_ms)
        *ntp_time_ms = -1;
    if (bits_per_sample != 16 || !audio_data || number_of_channels == 0)
        return;
    auto* out = static_cast<int16_t*>(audio_data);
    std::fill_n(out, number_of_frames * number_of_channels, int16_t(0));
    const size_t blockFrames = size_t(sample_rate / 100);
    if (blockFrames == 0 || blockFrames * number_of_channels > AudioFrame::kMaxDataSizeSamples)
        return;
    std::lock_guard lock(pullMutex_);
    // The mix comes in 10 ms blocks at the mixer's rate and is resampled to the device's.
    for (size_t done = 0; done + blockFrames <= number_of_frames; done += blockFrames) {
        mixer_->Mix(number_of_channels, mixFrame_.get());
        if (mixFrame_->muted() || mixFrame_->num_channels() != number_of_channels)
            continue;
        const size_t mixSamples = mixFrame_->samples_per_channel() * number_of_channels;
        if (resampler_.InitializeIfNeeded(mixFrame_->sample_rate_hz(), sample_rate, number_of_channels) != 0)
            return;
        resampler_.Resample(ArrayView<const int16_t>(mixFrame_->data(), mixSamples),
                            ArrayView<int16_t>(out + done * number_of_channels, blockFrames * number_of_channels));
    }
}

} // namespace Halvoren::RTC::Gst
