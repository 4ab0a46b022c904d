/*
 * Turns native 16-bit samples into L16 payload bytes and back, and fits that conversion into the
 * RTC audio encoder and decoder interfaces. SdpToConfig comes first and accepts or refuses a
 * negotiated format; the Make functions then build a codec object from the resulting Config. The
 * encoder gathers incoming audio in pending_ and writes one payload once a packet is full, while
 * the decoder carries nothing over from one packet to the next.
 */
#include "codecs/LPCM16.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "log/Logger.h"

namespace Halvoren {
namespace {

constexpr int kOfferedRates[] = {44100, 48000};
constexpr int kOfferedChannels[] = {1, 2, 6, 8};
constexpr int kDefaultFrameLengthMs = 10;
constexpr int kMaxFrameLengthMs = 60;

// Counts payload bits without packet headers: 48000 Hz stereo gives 48000 * 2 * 16 = 1536000 bits
// per second.
int Bitrate(int sampleRate, int channels)
{
    return sampleRate * channels * 16;
}

// SDP encoding names are case-insensitive, so "l16" has to match as well.
bool IsL16(const RTC::SdpAudioFormat& format)
{
    return strcasecmp(format.name.c_str(), "L16") == 0;
}

// The remote description decides rate and channels; a rate under 1 kHz would leave the payload
// splitter without a whole millisecond to cut by, and no channels would divide by zero.
bool IsUsable(const RTC::SdpAudioFormat& format)
{
    if (format.clockrate_hz >= 1000 && format.num_channels >= 1 && format.num_channels <= 255)
        return true;
    LOG(Logger::Warning, "Codec", "Refusing L16 format %s", format.ToString().c_str());
    return false;
}

// The advertised list is narrower than what SdpToConfig accepts: 32000 Hz with 3 channels is not
// offered here, yet passes IsUsable.
void AppendOfferedFormats(std::vector<RTC::AudioCodecSpec>* specs)
{
    for (int channels : kOfferedChannels) {
        for (int rate : kOfferedRates) {
            const int bitrate = Bitrate(rate, channels);
            specs->push_back({RTC::SdpAudioFormat("L16", rate, channels), RTC::AudioCodecInfo(rate, channels, bitrate)});
        }
    }
}

// A ptime that is absent, below 1 or not a plain number up to its last character falls back to the
// default, so "20ms" gives 10.
int FrameLengthFromPtime(const RTC::CodecParameterMap& parameters)
{
    const auto found = parameters.find("ptime");
    if (found == parameters.end())
        return kDefaultFrameLengthMs;
    const std::string& text = found->second;
    int ptime = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ptime);
    if (error != std::errc() || end != text.data() + text.size() || ptime < 1)
        return kDefaultFrameLengthMs;
    // The encoder counts in 10 ms blocks, so the value is cut to a multiple of 10 before clamping:
    // 25 gives 20, 5 gives 0 and then 10, 100 gives 60.
    return std::clamp(ptime / 10 * 10, kDefaultFrameLengthMs, kMaxFrameLengthMs);
}

} // namespace

void EncodeLPCM(const int16_t* samples, size_t count, uint8_t* bytes)
{
    for (size_t i = 0; i < count; ++i) {
        // Working on the unsigned value keeps the bit pattern for negative samples: -2 is 0xfffe
        // and goes out as 0xff, 0xfe.
        const auto value = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<uint8_t>(value >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(value & 0xff);
    }
}

void DecodeLPCM(const uint8_t* bytes, size_t count, int16_t* samples)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
}

// The packet size is fixed for the object's lifetime: 48000 Hz stereo at 20 ms gives 2 blocks and
// 48000 * 2 * 20 / 1000 = 1920 samples over both channels.
LPCM16AudioEncoder::LPCM16AudioEncoder(const Config& config)
    : sampleRate_(config.sampleRate),
      channels_(config.channels),
      payloadType_(config.payloadType),
      blocksPerPacket_(size_t(config.frameLengthMs / 10)),
      fullPacketSamples_(size_t(config.sampleRate) * config.channels * size_t(config.frameLengthMs) / 1000)
{
    if (fullPacketSamples_ > 0)
        pending_.reserve(fullPacketSamples_);
}

int LPCM16AudioEncoder::SampleRateHz() const
{
    return sampleRate_;
}

size_t LPCM16AudioEncoder::NumChannels() const
{
    return channels_;
}

// Tells the length of a whole packet, not what is still missing: a 20 ms encoder answers 2 even
// with one block already pending.
size_t LPCM16AudioEncoder::Num10MsFramesInNextPacket() const
{
    return blocksPerPacket_;
}

size_t LPCM16AudioEncoder::Max10MsFramesInAPacket() const
{
    return blocksPerPacket_;
}

int LPCM16AudioEncoder::GetTargetBitrate() const
{
    return Bitrate(sampleRate_, int(channels_));
}

// Drops audio that has not been sent yet. The next EncodeImpl call then finds pending_ empty and
// takes a new timestamp.
void LPCM16AudioEncoder::Reset()
{
    pending_.clear();
}

std::optional<std::pair<RTC::TimeDelta, RTC::TimeDelta>> LPCM16AudioEncoder::GetFrameLengthRange() const
{
    const auto length = RTC::TimeDelta::Millis(int64_t(blocksPerPacket_) * 10);
    return std::make_pair(length, length);
}

// Returns a default EncodedInfo and writes nothing until the packet is full. At 48000 Hz stereo
// and 20 ms, a first block of 960 samples is only stored; the second brings 1920 and produces 3840
// bytes.
RTC::AudioEncoder::EncodedInfo LPCM16AudioEncoder::EncodeImpl(uint32_t rtpTimestamp, RTC::ArrayView<const int16_t> audio,
                                                              RTC::Buffer* encoded)
{
    // A packet carries the timestamp of its first sample, so later blocks must not overwrite it.
    if (pending_.empty())
        packetTimestamp_ = rtpTimestamp;
    pending_.insert(pending_.end(), audio.begin(), audio.end());
    EncodedInfo info;
    if (pending_.size() < fullPacketSamples_)
        return info;
    // The size comes from what is pending, so samples beyond a full packet go out with it and none
    // are held back.
    const size_t bytes = 2 * pending_.size();
    info.encoded_bytes = bytes;
    info.encoded_timestamp = packetTimestamp_;
    info.payload_type = payloadType_;
    info.encoder_type = CodecType::kOther;
    encoded->AppendData(bytes, [&](RTC::ArrayView<uint8_t> out) {
        EncodeLPCM(pending_.data(), pending_.size(), out.data());
        return bytes;
    });
    pending_.clear();
    return info;
}

LPCM16AudioDecoder::LPCM16AudioDecoder(int sampleRate, size_t channels) : sampleRate_(sampleRate), channels_(channels) {}

std::vector<RTC::AudioDecoder::ParseResult> LPCM16AudioDecoder::ParsePayload(RTC::Buffer&& payload, uint32_t timestamp)
{
    return RTC::LegacyEncodedAudioFrame::SplitBySamples(this, std::move(payload), timestamp, 2 * channels_, sampleRate_);
}

void LPCM16AudioDecoder::Reset() {}

// Counts samples per channel, so 1920 bytes of stereo give 480. The constructor's channel count
// must not be zero, which IsUsable ensures for negotiated formats.
int LPCM16AudioDecoder::PacketDuration(const uint8_t*, size_t length) const
{
    return int(length / (2 * channels_));
}

int LPCM16AudioDecoder::PacketDurationRedundant(const uint8_t* encoded, size_t length) const
{
    return PacketDuration(encoded, length);
}

int LPCM16AudioDecoder::SampleRateHz() const
{
    return sampleRate_;
}

size_t LPCM16AudioDecoder::Channels() const
{
    return channels_;
}

int LPCM16AudioDecoder::DecodeInternal(const uint8_t* encoded, size_t length, int, int16_t* decoded,
                                       SpeechType* speechType)
{
    // Rounds down to whole sets of channels: 10 stereo bytes hold 2 complete pairs, so 4 samples
    // are decoded and 2 bytes ignored. The returned count covers all channels, unlike
    // PacketDuration.
    const size_t samples = length / (2 * channels_) * channels_;
    DecodeLPCM(encoded, samples, decoded);
    *speechType = kSpeech;
    return int(samples);
}

std::optional<LPCM16AudioDecoderTemplateAdapter::Config> LPCM16AudioDecoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    // The name is tested first so that formats of other codecs are turned down without the warning
    // from IsUsable.
    if (!IsL16(format) || !IsUsable(format))
        return std::nullopt;
    return Config{format.clockrate_hz, int(format.num_channels)};
}

void LPCM16AudioDecoderTemplateAdapter::AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    AppendOfferedFormats(specs);
}

std::unique_ptr<RTC::AudioDecoder> LPCM16AudioDecoderTemplateAdapter::MakeAudioDecoder(
    const Config& config, std::optional<RTC::AudioCodecPairId>)
{
    LOG(Logger::Debug, "Codec", "Creating LPCM 16-bit %dHz %dch decoder", config.sampleRate, config.channels);
    return std::make_unique<LPCM16AudioDecoder>(config.sampleRate, size_t(config.channels));
}

std::optional<LPCM16AudioEncoderTemplateAdapter::Config> LPCM16AudioEncoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    if (!IsL16(format) || !IsUsable(format))
        return std::nullopt;
    // Only the encoder needs ptime; the decoder works out its duration from the payload length.
    return Config{format.clockrate_hz, int(format.num_channels), FrameLengthFromPtime(format.parameters)};
}

void LPCM16AudioEncoderTemplateAdapter::AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    AppendOfferedFormats(specs);
}

RTC::AudioCodecInfo LPCM16AudioEncoderTemplateAdapter::QueryAudioEncoder(const Config& config)
{
    return RTC::AudioCodecInfo(config.sampleRate, size_t(config.channels), Bitrate(config.sampleRate, config.channels));
}

std::unique_ptr<RTC::AudioEncoder> LPCM16AudioEncoderTemplateAdapter::MakeAudioEncoder(
    const Config& config, int payloadType, std::optional<RTC::AudioCodecPairId>)
{
    LOG(Logger::Debug, "Codec", "Creating LPCM 16-bit %dHz %dch encoder", config.sampleRate, config.channels);
    // The values follow the field order of the encoder's Config. Frame length and payload type are
    // both int, so swapping them would still compile.
    return std::make_unique<LPCM16AudioEncoder>(LPCM16AudioEncoder::Config{
        config.sampleRate, size_t(config.channels), config.frameLengthMs, payloadType});
}

} // namespace Halvoren
