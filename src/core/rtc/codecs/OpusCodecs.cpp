/*
 * Wraps libopus as an audio encoder and decoder. Mono, stereo and multichannel sound all run
 * through the multistream API, plain Opus being a layout of one stream. An encoder factory checks
 * its config, turns it into an OpusEncoderSetup and passes that to Make, which builds the libopus
 * state and the object around it; EncodeImpl then gathers samples until a packet is full. The
 * decoder reads a packet's duration before decoding it, and the last decoded duration sets how
 * much DecodePlc conceals. Factories return null when the config or libopus says no.
 */
#include "rtc/codecs/OpusCodecs.h"

#include "log/Logger.h"

#include <opus/opus.h>
#include <opus/opus_multistream.h>

#include <algorithm>
#include <string>

namespace Halvoren::RTC {

namespace {

constexpr const char* kCategory = "Codec";
constexpr int kRateHz = 48000;
constexpr int kMaxFrameSizeMs = 120;
constexpr int kSamplesPerMs = kRateHz / 1000;
// Room enough for one 120 ms packet of one stream at any bitrate libopus allows.
constexpr size_t kMaxPacketBytesPerStream = 1275 * 6 + 16;

bool FrameSizeOk(int frameSizeMs)
{
    return frameSizeMs >= 10 && frameSizeMs <= kMaxFrameSizeMs && frameSizeMs % 10 == 0;
}

bool BitrateOk(int bps)
{
    return bps >= AudioEncoderOpusConfig::kMinBitrateBps && bps <= AudioEncoderOpusConfig::kMaxBitrateBps;
}

// Decoded channels are numbered with the coupled streams first, so streams + coupled is their
// count and each mapping entry picks one of them; 255 means silence. Four streams with two coupled
// give six channels, so entries 0 to 5 are accepted. The sum stays below 255 so that no channel
// number can collide with the silence marker.
bool LayoutOk(int channels, int streams, int coupled, const std::vector<unsigned char>& mapping)
{
    if (channels < 1 || channels > 255 || streams < 1 || coupled < 0 || coupled > streams || streams + coupled >= 255)
        return false;
    if (mapping.size() != size_t(channels))
        return false;
    return std::all_of(mapping.begin(), mapping.end(),
                       [&](unsigned char entry) { return entry == 255 || entry < streams + coupled; });
}

// Picks the narrowest Opus bandwidth whose sampling rate covers the playback rate: 16000 gives
// wideband, 24000 superwideband and 44100 fullband. Zero or less ends up as narrowband.
int Bandwidth(int maxPlaybackRateHz)
{
    if (maxPlaybackRateHz <= 8000)
        return OPUS_BANDWIDTH_NARROWBAND;
    if (maxPlaybackRateHz <= 12000)
        return OPUS_BANDWIDTH_MEDIUMBAND;
    if (maxPlaybackRateHz <= 16000)
        return OPUS_BANDWIDTH_WIDEBAND;
    if (maxPlaybackRateHz <= 24000)
        return OPUS_BANDWIDTH_SUPERWIDEBAND;
    return OPUS_BANDWIDTH_FULLBAND;
}

// The plain Opus layout as a multistream one: one stream, coupled when stereo.
std::vector<unsigned char> PlainMapping(size_t channels)
{
    // A coupled stream decodes to left and right, numbered 0 and 1; a mono stream has only 0.
    return channels == 2 ? std::vector<unsigned char> {0, 1} : std::vector<unsigned char> {0};
}

} // namespace

// Owns the libopus handle and frees it on destruction. Keep it behind its unique_ptr, since two
// copies would destroy the same handle. The stream count is kept because EncodeImpl sizes its
// output by it.
struct OpusEncoderState {
    explicit OpusEncoderState(OpusMSEncoder* encoder, int streams) : encoder(encoder), streams(streams) {}
    ~OpusEncoderState() { opus_multistream_encoder_destroy(encoder); }
    OpusMSEncoder* const encoder;
    const int streams;
};

// Owns the decoder handle in the same way, so it too belongs behind a single unique_ptr.
struct OpusDecoderState {
    explicit OpusDecoderState(OpusMSDecoder* decoder) : decoder(decoder) {}
    ~OpusDecoderState() { opus_multistream_decoder_destroy(decoder); }
    OpusMSDecoder* const decoder;
};

// The bitrate is optional in this config and must be present to pass, which is what lets
// MakeAudioEncoder dereference it.
bool AudioEncoderOpusConfig::IsOk() const
{
    return FrameSizeOk(frame_size_ms) && (sample_rate_hz == 48000 || sample_rate_hz == 16000)
        && (num_channels == 1 || num_channels == 2) && bitrate_bps && BitrateOk(*bitrate_bps) && complexity >= 0
        && complexity <= 10;
}

bool AudioEncoderMultiChannelOpusConfig::IsOk() const
{
    return FrameSizeOk(frame_size_ms) && BitrateOk(bitrate_bps) && complexity >= 0 && complexity <= 10
        && LayoutOk(int(num_channels), num_streams, coupled_streams, channel_mapping);
}

bool AudioDecoderMultiChannelOpusConfig::IsOk() const
{
    return LayoutOk(num_channels, num_streams, coupled_streams, channel_mapping);
}

// The common form of both encoder configs. The factories fill it with positional braces, so a
// member that is added or moved here must be added or moved in both of them.
struct OpusEncoderSetup {
    size_t channels;
    int streams;
    int coupled;
    std::vector<unsigned char> mapping;
    AudioEncoderOpusConfig::ApplicationMode application;
    int frameSizeMs;
    int bitrate;
    bool fec;
    bool cbr;
    bool dtx;
    int maxPlaybackRate;
    int complexity;
    std::vector<int> frameLengths;
};

static std::unique_ptr<OpusEncoderState> CreateEncoder(const OpusEncoderSetup& setup)
{
    int error = OPUS_OK;
    const int application =
        setup.application == AudioEncoderOpusConfig::ApplicationMode::kVoip ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO;
    OpusMSEncoder* encoder = opus_multistream_encoder_create(kRateHz, int(setup.channels), setup.streams, setup.coupled,
                                                             setup.mapping.data(), application, &error);
    if (!encoder || error != OPUS_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "libopus refused an encoder of %s channels: %s",
            std::to_string(setup.channels).c_str(), opus_strerror(error));
        return nullptr;
    }
    // The handle gets its owner before anything else happens, so every later way out frees it.
    auto state = std::make_unique<OpusEncoderState>(encoder, setup.streams);
    opus_multistream_encoder_ctl(encoder, OPUS_SET_BITRATE(setup.bitrate));
    opus_multistream_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(setup.fec ? 1 : 0));
    // libopus has no separate switch for constant bitrate; it is variable bitrate turned off.
    opus_multistream_encoder_ctl(encoder, OPUS_SET_VBR(setup.cbr ? 0 : 1));
    opus_multistream_encoder_ctl(encoder, OPUS_SET_DTX(setup.dtx ? 1 : 0));
    opus_multistream_encoder_ctl(encoder, OPUS_SET_MAX_BANDWIDTH(Bandwidth(setup.maxPlaybackRate)));
    opus_multistream_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(setup.complexity));
    return state;
}

std::unique_ptr<AudioEncoderOpusImpl> AudioEncoderOpusImpl::MakeAudioEncoder(const AudioEncoderOpusConfig& config,
                                                                             int payload_type)
{
    // Our RTP clock and capture path run at 48 kHz only.
    if (!config.IsOk() || config.sample_rate_hz != kRateHz)
        return nullptr;
    // Stereo becomes one coupled stream with the mapping {0, 1}, mono one uncoupled stream with
    // {0}.
    return Make({config.num_channels, 1, config.num_channels == 2 ? 1 : 0, PlainMapping(config.num_channels),
                 config.application, config.frame_size_ms, *config.bitrate_bps, config.fec_enabled, config.cbr_enabled,
                 config.dtx_enabled, config.max_playback_rate_hz, config.complexity, config.supported_frame_lengths_ms},
                payload_type);
}

std::unique_ptr<AudioEncoderOpusImpl> AudioEncoderOpusImpl::MakeAudioEncoder(
    const AudioEncoderMultiChannelOpusConfig& config, int payload_type)
{
    if (!config.IsOk())
        return nullptr;
    return Make({config.num_channels, config.num_streams, config.coupled_streams, config.channel_mapping,
                 config.application, config.frame_size_ms, config.bitrate_bps, config.fec_enabled, config.cbr_enabled,
                 config.dtx_enabled, config.max_playback_rate_hz, config.complexity, config.supported_frame_lengths_ms},
                payload_type);
}

// Both factories end here. The caller must have run IsOk on the config, as this method checks only
// whether libopus accepted the setup.
std::unique_ptr<AudioEncoderOpusImpl> AudioEncoderOpusImpl::Make(const OpusEncoderSetup& setup, int payload_type)
{
    auto state = CreateEncoder(setup);
    if (!state)
        return nullptr;
    std::unique_ptr<AudioEncoderOpusImpl> encoder(
        new AudioEncoderOpusImpl(std::move(state), setup.channels, setup.frameSizeMs, payload_type, setup.frameLengths));
    // CreateEncoder has already given these values to libopus; the members mirror them for later
    // use.
    encoder->bitrate_ = setup.bitrate;
    encoder->dtx_ = setup.dtx;
    return encoder;
}

AudioEncoderOpusImpl::AudioEncoderOpusImpl(std::unique_ptr<OpusEncoderState> state, size_t channels, int frameSizeMs,
                                           int payloadType, std::vector<int> frameLengths)
    : state_(std::move(state)), channels_(channels), frameSizeMs_(frameSizeMs), payloadType_(payloadType),
      frameLengths_(std::move(frameLengths))
{
    // Room for one full packet, so gathering samples does not reallocate: 20 ms of stereo is 20 *
    // 48 * 2 = 1920 values.
    pending_.reserve(size_t(frameSizeMs_ * kSamplesPerMs) * channels_);
}

// Defaulted here, after OpusEncoderState is defined, because unique_ptr needs the complete type to
// delete it.
AudioEncoderOpusImpl::~AudioEncoderOpusImpl() = default;

size_t AudioEncoderOpusImpl::Num10MsFramesInNextPacket() const
{
    // Both IsOk checks demand a multiple of ten, so the division is exact: 20 ms gives 2.
    return size_t(frameSizeMs_ / 10);
}

size_t AudioEncoderOpusImpl::Max10MsFramesInAPacket() const
{
    // The packet length is not changed after construction in this code, so the maximum equals the
    // next packet's count.
    return size_t(frameSizeMs_ / 10);
}

// Takes the raw request number instead of the OPUS_SET macros. It suits only requests with one
// integer argument; the getters of libopus expect a pointer.
bool AudioEncoderOpusImpl::Apply(int request, int value)
{
    return opus_multistream_encoder_ctl(state_->encoder, request, value) == OPUS_OK;
}

bool AudioEncoderOpusImpl::SetFec(bool enable)
{
    return Apply(OPUS_SET_INBAND_FEC_REQUEST, enable ? 1 : 0);
}

bool AudioEncoderOpusImpl::SetDtx(bool enable)
{
    // The member changes only once libopus has accepted the setting, so the two cannot drift
    // apart.
    if (!Apply(OPUS_SET_DTX_REQUEST, enable ? 1 : 0))
        return false;
    dtx_ = enable;
    return true;
}

// libopus refuses a different application once it has encoded a frame since creation or reset, and
// this then returns false.
bool AudioEncoderOpusImpl::SetApplication(Application application)
{
    return Apply(OPUS_SET_APPLICATION_REQUEST, application == Application::kSpeech ? OPUS_APPLICATION_VOIP
                                                                                     : OPUS_APPLICATION_AUDIO);
}

// Limits the coded bandwidth to what the receiver can play; the input stays at 48 kHz.
void AudioEncoderOpusImpl::SetMaxPlaybackRate(int frequency_hz)
{
    Apply(OPUS_SET_MAX_BANDWIDTH_REQUEST, Bandwidth(frequency_hz));
}

void AudioEncoderOpusImpl::SetTargetBitrate(int target_bps)
{
    // Targets out of range are pulled to the nearest limit instead of being refused, and bitrate_
    // records the clamped value, not the one asked for.
    const int bps = std::clamp(target_bps, AudioEncoderOpusConfig::kMinBitrateBps, AudioEncoderOpusConfig::kMaxBitrateBps);
    if (Apply(OPUS_SET_BITRATE_REQUEST, bps))
        bitrate_ = bps;
}

// Turns the fraction into a whole percentage, rounded to the nearest: 0.126 becomes 12.6 + 0.5 and
// is cut to 13. The clamp keeps it within the 0 to 100 that libopus accepts.
void AudioEncoderOpusImpl::OnReceivedUplinkPacketLossFraction(float fraction)
{
    // In-band FEC spends bits only in proportion to the loss the encoder expects.
    Apply(OPUS_SET_PACKET_LOSS_PERC_REQUEST, std::clamp(int(fraction * 100.0f + 0.5f), 0, 100));
}

// Drops samples not yet encoded along with the signal history in libopus. Settings such as bitrate
// and FEC survive the reset.
void AudioEncoderOpusImpl::Reset()
{
    pending_.clear();
    opus_multistream_encoder_ctl(state_->encoder, OPUS_RESET_STATE);
}

std::optional<std::pair<TimeDelta, TimeDelta>> AudioEncoderOpusImpl::GetFrameLengthRange() const
{
    // Without a list the configured length is both ends of the range. The early return also
    // matters for minmax_element, which gives end iterators on an empty list that must not be
    // dereferenced. Lengths of 20, 60 and 40 give 20 to 60.
    if (frameLengths_.empty())
        return std::make_pair(TimeDelta::Millis(frameSizeMs_), TimeDelta::Millis(frameSizeMs_));
    const auto [low, high] = std::minmax_element(frameLengths_.begin(), frameLengths_.end());
    return std::make_pair(TimeDelta::Millis(*low), TimeDelta::Millis(*high));
}

// The same fixed limits that SetTargetBitrate clamps to, whatever the current bitrate is.
std::optional<std::pair<DataRate, DataRate>> AudioEncoderOpusImpl::GetBitrateRange() const
{
    return std::make_pair(DataRate::BitsPerSec(AudioEncoderOpusConfig::kMinBitrateBps),
                          DataRate::BitsPerSec(AudioEncoderOpusConfig::kMaxBitrateBps));
}

AudioEncoder::EncodedInfo AudioEncoderOpusImpl::EncodeImpl(uint32_t rtp_timestamp, ArrayView<const int16_t> audio,
                                                           Buffer* encoded)
{
    // A packet carries the timestamp of its first block, so it is noted only when a new packet
    // begins.
    if (pending_.empty())
        firstTimestamp_ = rtp_timestamp;
    pending_.insert(pending_.end(), audio.begin(), audio.end());
    EncodedInfo info;
    const size_t frameSamples = size_t(frameSizeMs_ * kSamplesPerMs);
    // The samples are interleaved, so the threshold counts all channels: 20 ms of stereo needs
    // 1920 values, which is two 10 ms blocks of 960. Until then the caller gets a default info and
    // nothing is written to encoded.
    if (pending_.size() < frameSamples * channels_)
        return info;
    // Every stream adds its own share to the packet, so the room grows with the stream count.
    const size_t capacity = kMaxPacketBytesPerStream * size_t(state_->streams);
    int written = 0;
    encoded->AppendData(capacity, [&](ArrayView<uint8_t> out) {
        // libopus takes the length in samples per channel, not the total number of values in
        // pending_.
        written = opus_multistream_encode(state_->encoder, pending_.data(), int(frameSamples), out.data(),
                                          opus_int32(out.size()));
        // A failure reports zero bytes to the buffer, while the negative code stays in written for
        // the check below.
        return written > 0 ? size_t(written) : size_t(0);
    });
    // Cleared on failure too, so a bad packet is skipped and the next call starts a new one with
    // its own timestamp. The blocks must add up to exactly one packet, because anything beyond it
    // would be cleared as well.
    pending_.clear();
    if (written < 0) {
        LOG(Halvoren::Logger::Error, kCategory, "Opus encoding failed: %s", opus_strerror(written));
        return info;
    }
    info.encoded_bytes = size_t(written);
    info.encoded_timestamp = firstTimestamp_;
    info.payload_type = payloadType_;
    info.send_even_if_empty = true;
    info.speech = true;
    info.encoder_type = CodecType::kOpus;
    return info;
}

// ---- decoder

std::unique_ptr<AudioDecoderOpusImpl> AudioDecoderOpusImpl::MakeAudioDecoder(size_t num_channels, int sample_rate_hz)
{
    if (num_channels != 1 && num_channels != 2)
        return nullptr;
    AudioDecoderMultiChannelOpusConfig config;
    config.num_channels = int(num_channels);
    config.num_streams = 1;
    config.coupled_streams = num_channels == 2 ? 1 : 0;
    config.channel_mapping = PlainMapping(num_channels);
    int error = OPUS_OK;
    // libopus decodes straight to the rate asked for and accepts only 8, 12, 16, 24 or 48 kHz, so
    // any other rate ends in the error branch.
    OpusMSDecoder* decoder = opus_multistream_decoder_create(sample_rate_hz, config.num_channels, 1,
                                                             config.coupled_streams, config.channel_mapping.data(), &error);
    if (!decoder || error != OPUS_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "libopus refused a decoder: %s", opus_strerror(error));
        return nullptr;
    }
    return std::unique_ptr<AudioDecoderOpusImpl>(
        new AudioDecoderOpusImpl(std::make_unique<OpusDecoderState>(decoder), num_channels, sample_rate_hz));
}

std::unique_ptr<AudioDecoderOpusImpl> AudioDecoderOpusImpl::MakeAudioDecoder(const AudioDecoderMultiChannelOpusConfig& config)
{
    if (!config.IsOk())
        return nullptr;
    int error = OPUS_OK;
    // Multichannel decoding is fixed at 48 kHz, unlike the factory above, where the caller picks
    // the rate.
    OpusMSDecoder* decoder = opus_multistream_decoder_create(kRateHz, config.num_channels, config.num_streams,
                                                             config.coupled_streams, config.channel_mapping.data(), &error);
    if (!decoder || error != OPUS_OK) {
        LOG(Halvoren::Logger::Error, kCategory, "libopus refused a multichannel decoder: %s", opus_strerror(error));
        return nullptr;
    }
    return std::unique_ptr<AudioDecoderOpusImpl>(
        new AudioDecoderOpusImpl(std::make_unique<OpusDecoderState>(decoder), size_t(config.num_channels), kRateHz));
}

AudioDecoderOpusImpl::AudioDecoderOpusImpl(std::unique_ptr<OpusDecoderState> state, size_t channels, int sampleRate)
    : state_(std::move(state)), channels_(channels), sampleRate_(sampleRate)
{
}

AudioDecoderOpusImpl::~AudioDecoderOpusImpl() = default;

void AudioDecoderOpusImpl::Reset()
{
    opus_multistream_decoder_ctl(state_->decoder, OPUS_RESET_STATE);
    // With no last duration, DecodePlc falls back to 10 ms.
    lastDuration_ = 0;
}

// Gives samples per channel at the decoder's rate, read from the packet's header bytes without
// decoding: 20 ms at 48 kHz is 960. Every failure becomes -1.
int AudioDecoderOpusImpl::PacketDuration(const uint8_t* encoded, size_t encoded_len) const
{
    // The upper bound is needed because the length is narrowed to a 32-bit signed integer for
    // libopus.
    if (!encoded || encoded_len == 0 || encoded_len > size_t(INT32_MAX))
        return -1;
    const int samples = opus_packet_get_nb_samples(encoded, opus_int32(encoded_len), sampleRate_);
    return samples < 0 ? -1 : samples;
}

int AudioDecoderOpusImpl::PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const
{
    // A redundant copy is an ordinary packet to this method, so it lasts just as long.
    return PacketDuration(encoded, encoded_len);
}

size_t AudioDecoderOpusImpl::DecodePlc(size_t num_frames, int16_t* decoded)
{
    // Conceals one packet of the last duration per frame asked for.
    const int duration = lastDuration_ > 0 ? lastDuration_ : sampleRate_ / 100;
    size_t written = 0;
    for (size_t i = 0; i < num_frames; ++i) {
        // A null packet asks libopus to conceal a loss. The caller's buffer must hold num_frames *
        // duration * channels_ values.
        const int samples = opus_multistream_decode(state_->decoder, nullptr, 0, decoded + written, duration, 0);
        if (samples <= 0)
            break;
        // libopus counts per channel, while decoded is interleaved. Two lost stereo packets of 960
        // samples fill 3840 values, which is also what is returned.
        written += size_t(samples) * channels_;
    }
    return written;
}

int AudioDecoderOpusImpl::DecodeInternal(const uint8_t* encoded, size_t encoded_len, int, int16_t* decoded,
                                         SpeechType* speech_type)
{
    // The caller sized its buffer by this duration; a packet whose duration cannot be read is refused
    // before libopus could write past it.
    const int duration = PacketDuration(encoded, encoded_len);
    // Opus packets last at most 120 ms, which is 5760 samples per channel at 48 kHz.
    if (duration <= 0 || duration > kMaxFrameSizeMs * sampleRate_ / 1000)
        return -1;
    const int samples =
        opus_multistream_decode(state_->decoder, encoded, opus_int32(encoded_len), decoded, duration, 0);
    if (samples < 0) {
        LOG(Halvoren::Logger::Warning, kCategory, "Dropping an Opus packet: %s", opus_strerror(samples));
        return -1;
    }
    // Remembered per channel, the unit DecodePlc passes to libopus; a refused packet leaves the
    // previous value in place.
    lastDuration_ = samples;
    *speech_type = kSpeech;
    // Returns the total over all channels, so 960 samples of stereo give 1920.
    return samples * int(channels_);
}

} // namespace Halvoren::RTC
