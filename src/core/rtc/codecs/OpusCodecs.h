#pragma once

#include "rtc/codecs/AudioDecoder.h"
#include "rtc/codecs/AudioEncoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// Opus (mono or stereo, RFC 7587) and multi-channel Opus ("multiopus": one Opus multistream packet per
// RTP payload, surround with the channel mapping of the SDP) over libopus. The RTP clock is always
// 48 kHz. Each codec object is used by one thread at a time.

struct AudioEncoderOpusConfig {
    static constexpr int kDefaultFrameSizeMs = 20;
    static constexpr int kMinBitrateBps = 6000;
    static constexpr int kMaxBitrateBps = 510000;

    enum class ApplicationMode { kVoip, kAudio };

    // Frame size in ms: a multiple of 10 from 10 to 120, bitrate within the bounds above, 1 or 2
    // channels, complexity 0 to 10.
    bool IsOk() const;

    int frame_size_ms = kDefaultFrameSizeMs;
    int sample_rate_hz = 48000;
    size_t num_channels = 1;
    ApplicationMode application = ApplicationMode::kVoip;
    std::optional<int> bitrate_bps;
    bool fec_enabled = false;
    bool cbr_enabled = false;
    int max_playback_rate_hz = 48000;
    int complexity = 9;
    bool dtx_enabled = false;
    // The frame lengths network adaptation may choose among.
    std::vector<int> supported_frame_lengths_ms;
};

struct AudioEncoderMultiChannelOpusConfig {
    // As for Opus, with up to 255 channels, and a layout libopus can build: coupled streams no more
    // than streams, one mapping entry per channel, each below streams + coupled streams or 255
    // (silent).
    bool IsOk() const;

    int frame_size_ms = AudioEncoderOpusConfig::kDefaultFrameSizeMs;
    size_t num_channels = 0;
    AudioEncoderOpusConfig::ApplicationMode application = AudioEncoderOpusConfig::ApplicationMode::kAudio;
    int bitrate_bps = 32000;
    bool fec_enabled = false;
    bool cbr_enabled = false;
    bool dtx_enabled = false;
    int max_playback_rate_hz = 48000;
    std::vector<int> supported_frame_lengths_ms;
    int complexity = 9;
    int num_streams = -1;
    int coupled_streams = -1;
    std::vector<unsigned char> channel_mapping;
};

struct AudioDecoderMultiChannelOpusConfig {
    bool IsOk() const;

    int num_channels = 0;
    int num_streams = -1;
    int coupled_streams = -1;
    std::vector<unsigned char> channel_mapping;
};

struct OpusEncoderState;
struct OpusDecoderState;
struct OpusEncoderSetup;

// Gathers 10 ms blocks until a frame is full, then encodes it as one packet.
class AudioEncoderOpusImpl final : public AudioEncoder {
public:
    // Null when the config is not valid or libopus refuses it.
    static std::unique_ptr<AudioEncoderOpusImpl> MakeAudioEncoder(const AudioEncoderOpusConfig& config, int payload_type);
    static std::unique_ptr<AudioEncoderOpusImpl> MakeAudioEncoder(const AudioEncoderMultiChannelOpusConfig& config,
                                                                  int payload_type);
    ~AudioEncoderOpusImpl() override;

    int SampleRateHz() const override { return 48000; }
    size_t NumChannels() const override { return channels_; }
    size_t Num10MsFramesInNextPacket() const override;
    size_t Max10MsFramesInAPacket() const override;
    int GetTargetBitrate() const override { return bitrate_; }
    bool SetFec(bool enable) override;
    bool SetDtx(bool enable) override;
    bool GetDtx() const override { return dtx_; }
    bool SetApplication(Application application) override;
    void SetMaxPlaybackRate(int frequency_hz) override;
    void SetTargetBitrate(int target_bps) override;
    void OnReceivedUplinkPacketLossFraction(float fraction) override;
    void Reset() override;
    std::optional<std::pair<TimeDelta, TimeDelta>> GetFrameLengthRange() const override;
    std::optional<std::pair<DataRate, DataRate>> GetBitrateRange() const override;

protected:
    EncodedInfo EncodeImpl(uint32_t rtp_timestamp, ArrayView<const int16_t> audio, Buffer* encoded) override;

private:
    AudioEncoderOpusImpl(std::unique_ptr<OpusEncoderState> state, size_t channels, int frameSizeMs, int payloadType,
                         std::vector<int> frameLengths);
    static std::unique_ptr<AudioEncoderOpusImpl> Make(const OpusEncoderSetup& setup, int payload_type);
    bool Apply(int request, int value);

    std::unique_ptr<OpusEncoderState> state_;
    const size_t channels_;
    const int frameSizeMs_;
    const int payloadType_;
    const std::vector<int> frameLengths_;
    int bitrate_ = 0;
    bool dtx_ = false;
    std::vector<int16_t> pending_;
    uint32_t firstTimestamp_ = 0;
};

// Decodes one Opus or multistream packet per payload.
class AudioDecoderOpusImpl final : public AudioDecoder {
public:
    // Mono or stereo Opus; null when libopus refuses.
    static std::unique_ptr<AudioDecoderOpusImpl> MakeAudioDecoder(size_t num_channels, int sample_rate_hz = 48000);
    static std::unique_ptr<AudioDecoderOpusImpl> MakeAudioDecoder(const AudioDecoderMultiChannelOpusConfig& config);
    ~AudioDecoderOpusImpl() override;

    void Reset() override;
    int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
    int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const override;
    bool HasDecodePlc() const override { return true; }
    size_t DecodePlc(size_t num_frames, int16_t* decoded) override;
    int SampleRateHz() const override { return sampleRate_; }
    size_t Channels() const override { return channels_; }
    std::optional<int> RtpTimestampRateHz() const override { return 48000; }

protected:
    int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz, int16_t* decoded,
                       SpeechType* speech_type) override;

private:
    AudioDecoderOpusImpl(std::unique_ptr<OpusDecoderState> state, size_t channels, int sampleRate);

    std::unique_ptr<OpusDecoderState> state_;
    const size_t channels_;
    const int sampleRate_;
    int lastDuration_ = 0;
};

// A multistream packet of one stream is a plain Opus packet, so one implementation serves both.
using AudioEncoderMultiChannelOpusImpl = AudioEncoderOpusImpl;
using AudioDecoderMultiChannelOpusImpl = AudioDecoderOpusImpl;

} // namespace Halvoren::RTC
