#pragma once

#include "rtc/base/ArrayView.h"
#include "rtc/base/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// An audio decoder: splits received payloads into frames and decodes them into interleaved 16-bit
// samples. Thread: the receive stream's audio thread only.
class AudioDecoder {
public:
    enum SpeechType { kSpeech = 1, kComfortNoise = 2 };

    // One decodable piece of a payload.
    class EncodedAudioFrame {
    public:
        struct DecodeResult {
            size_t num_decoded_samples;
            SpeechType speech_type;
        };
        virtual ~EncodedAudioFrame() = default;
        // Samples per channel.
        virtual size_t Duration() const = 0;
        virtual bool IsDtxPacket() const { return false; }
        virtual std::optional<DecodeResult> Decode(ArrayView<int16_t> decoded) const = 0;
    };

    struct ParseResult {
        ParseResult(uint32_t timestamp, int priority, std::unique_ptr<EncodedAudioFrame> frame);
        ParseResult(ParseResult&&);
        ~ParseResult();
        uint32_t timestamp;
        int priority; // 0 for the primary encoding, higher for redundant copies
        std::unique_ptr<EncodedAudioFrame> frame;
    };

    virtual ~AudioDecoder() = default;

    // By default the whole payload is one frame.
    virtual std::vector<ParseResult> ParsePayload(Buffer&& payload, uint32_t timestamp);

    // Samples written (all channels), or -1. Never writes more than max_decoded_bytes.
    int Decode(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz, size_t max_decoded_bytes,
               int16_t* decoded, SpeechType* speech_type);
    int DecodeRedundant(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz, size_t max_decoded_bytes,
                        int16_t* decoded, SpeechType* speech_type);

    virtual bool HasDecodePlc() const { return false; }
    virtual size_t DecodePlc(size_t /*num_frames*/, int16_t* /*decoded*/) { return 0; }
    virtual void Reset() = 0;
    virtual int ErrorCode() { return 0; }
    // Samples per channel in the payload, or -1 when unknown.
    virtual int PacketDuration(const uint8_t* encoded, size_t encoded_len) const;
    virtual int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const;
    virtual bool PacketHasFec(const uint8_t* /*encoded*/, size_t /*encoded_len*/) const { return false; }
    virtual int SampleRateHz() const = 0;
    virtual size_t Channels() const = 0;
    virtual std::optional<int> RtpTimestampRateHz() const { return std::nullopt; }

protected:
    static SpeechType ConvertSpeechType(int16_t type) { return type == 2 ? kComfortNoise : kSpeech; }

    virtual int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz, int16_t* decoded,
                               SpeechType* speech_type) = 0;
    virtual int DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                                        int16_t* decoded, SpeechType* speech_type)
    {
        return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
    }
};

// A payload frame decoded by its decoder in one piece.
class LegacyEncodedAudioFrame final : public AudioDecoder::EncodedAudioFrame {
public:
    LegacyEncodedAudioFrame(AudioDecoder* decoder, Buffer&& payload);
    ~LegacyEncodedAudioFrame() override;

    // Cuts a payload longer than 20 ms into frames of 20 up to 40 ms, in whole sampling instants
    // (bytes_per_instant: one sample of every channel), so any rate (44.1 kHz too) gets exact
    // timestamps; the RTP clock runs at the sample rate.
    static std::vector<AudioDecoder::ParseResult> SplitBySamples(AudioDecoder* decoder, Buffer&& payload,
                                                                 uint32_t timestamp, size_t bytes_per_instant,
                                                                 int sample_rate_hz);

    size_t Duration() const override;
    std::optional<DecodeResult> Decode(ArrayView<int16_t> decoded) const override;
    const Buffer& payload() const { return payload_; }

private:
    AudioDecoder* const decoder_;
    const Buffer payload_;
};

} // namespace Halvoren::RTC
