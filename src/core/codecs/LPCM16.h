/*
 * Declares the L16 sample conversion, the encoder and decoder built on it, and two adapters of
 * static functions that lead from an SDP format to a codec object. A Config from SdpToConfig has
 * passed the format checks, whereas the codec constructors take their values unchecked.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rtc/codecs/AudioCodecInfo.h"
#include "rtc/codecs/AudioDecoder.h"
#include "rtc/codecs/AudioEncoder.h"

namespace Halvoren {

// Uncompressed 16-bit linear PCM ("L16"): interleaved samples, most significant byte first, at the
// sample rate of the RTP clock. Lets a published stream carry its audio, surround included, without
// lossy compression. Each object is used by one thread at a time.

void EncodeLPCM(const int16_t* samples, size_t count, uint8_t* bytes);
// As in EncodeLPCM, count is the number of samples over all channels, so the byte side spans 2 *
// count.
void DecodeLPCM(const uint8_t* bytes, size_t count, int16_t* samples);

class LPCM16AudioEncoder final : public RTC::AudioEncoder {
public:
    // The frame length should be a multiple of 10: with 25 the encoder would announce 2 blocks of
    // 10 ms but wait for 25 ms of samples.
    struct Config {
        int sampleRate = 48000;
        size_t channels = 2;
        int frameLengthMs = 10;
        int payloadType = 0;
    };

    explicit LPCM16AudioEncoder(const Config& config);

    int SampleRateHz() const override;
    size_t NumChannels() const override;
    size_t Num10MsFramesInNextPacket() const override;
    size_t Max10MsFramesInAPacket() const override;
    int GetTargetBitrate() const override;
    void Reset() override;
    std::optional<std::pair<RTC::TimeDelta, RTC::TimeDelta>> GetFrameLengthRange() const override;

protected:
    EncodedInfo EncodeImpl(uint32_t rtpTimestamp, RTC::ArrayView<const int16_t> audio, RTC::Buffer* encoded) override;

private:
    const int sampleRate_;
    const size_t channels_;
    const int payloadType_;
    const size_t blocksPerPacket_;
    // Samples of a whole packet, summed over the channels; reaching this number triggers the
    // write.
    const size_t fullPacketSamples_;
    // Interleaved samples waiting for their packet, emptied after each write and by Reset.
    std::vector<int16_t> pending_;
    // Belongs to the first sample in pending_ and has no meaning while that is empty.
    uint32_t packetTimestamp_ = 0;
};

class LPCM16AudioDecoder final : public RTC::AudioDecoder {
public:
    LPCM16AudioDecoder(int sampleRate, size_t channels);

    std::vector<ParseResult> ParsePayload(RTC::Buffer&& payload, uint32_t timestamp) override;
    void Reset() override;
    int PacketDuration(const uint8_t* encoded, size_t length) const override;
    int PacketDurationRedundant(const uint8_t* encoded, size_t length) const override;
    int SampleRateHz() const override;
    size_t Channels() const override;

protected:
    int DecodeInternal(const uint8_t* encoded, size_t length, int sampleRateHz, int16_t* decoded,
                       SpeechType* speechType) override;

private:
    const int sampleRate_;
    // Used as a divisor when payload lengths are turned into sample counts, so it must be at least
    // 1.
    const size_t channels_;
};

struct LPCM16AudioDecoderTemplateAdapter {
    struct Config {
        int sampleRate;
        int channels;
    };
    // Gives nullopt for another codec's name as well as for an L16 format with an unusable rate or
    // channel count.
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs);
    static std::unique_ptr<RTC::AudioDecoder> MakeAudioDecoder(const Config& config,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
};

struct LPCM16AudioEncoderTemplateAdapter {
    struct Config {
        int sampleRate;
        int channels;
        // A multiple of 10 from 10 to 60 when it comes from SdpToConfig.
        int frameLengthMs;
    };
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs);
    static RTC::AudioCodecInfo QueryAudioEncoder(const Config& config);
    static std::unique_ptr<RTC::AudioEncoder> MakeAudioEncoder(const Config& config, int payloadType,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
};

} // namespace Halvoren
