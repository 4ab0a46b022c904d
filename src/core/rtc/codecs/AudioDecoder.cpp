/*
 * Supplies the checked entry points and defaults of the decoder base class, and the frame type
 * that wraps one payload. ParsePayload turns a payload into frames; a frame's Decode calls back
 * into its decoder, which compares the packet's duration with the output space before
 * DecodeInternal runs. Frames hold a plain pointer to the decoder, so it must outlive them.
 */
#include "rtc/codecs/AudioDecoder.h"

namespace Halvoren::RTC {

AudioDecoder::ParseResult::ParseResult(uint32_t timestamp, int priority, std::unique_ptr<EncodedAudioFrame> frame)
    : timestamp(timestamp), priority(priority), frame(std::move(frame))
{
}
AudioDecoder::ParseResult::ParseResult(ParseResult&&) = default;
AudioDecoder::ParseResult::~ParseResult() = default;

std::vector<AudioDecoder::ParseResult> AudioDecoder::ParsePayload(Buffer&& payload, uint32_t timestamp)
{
    std::vector<ParseResult> results;
    results.emplace_back(timestamp, 0, std::make_unique<LegacyEncodedAudioFrame>(this, std::move(payload)));
    return results;
}

// The decoder must not write past the caller's buffer: ask for the duration first where it is known.
static bool Fits(int duration, size_t channels, size_t max_decoded_bytes)
{
    // A negative duration means unknown and passes. 20 ms of 48 kHz stereo needs 960 * 2 * 2 =
    // 3840 bytes.
    return duration < 0 || size_t(duration) * channels * sizeof(int16_t) <= max_decoded_bytes;
}

int AudioDecoder::Decode(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz, size_t max_decoded_bytes,
                         int16_t* decoded, SpeechType* speech_type)
{
    if (!Fits(PacketDuration(encoded, encoded_len), Channels(), max_decoded_bytes))
        return -1;
    return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
}

int AudioDecoder::DecodeRedundant(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                                  size_t max_decoded_bytes, int16_t* decoded, SpeechType* speech_type)
{
    // A redundant copy may have a different duration from the primary payload, so it has its own
    // query.
    if (!Fits(PacketDurationRedundant(encoded, encoded_len), Channels(), max_decoded_bytes))
        return -1;
    return DecodeRedundantInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
}

int AudioDecoder::PacketDuration(const uint8_t*, size_t) const
{
    return -1;
}

int AudioDecoder::PacketDurationRedundant(const uint8_t*, size_t) const
{
    return -1;
}

LegacyEncodedAudioFrame::LegacyEncodedAudioFrame(AudioDecoder* decoder, Buffer&& payload)
    : decoder_(decoder), payload_(std::move(payload))
{
}

LegacyEncodedAudioFrame::~LegacyEncodedAudioFrame() = default;

size_t LegacyEncodedAudioFrame::Duration() const
{
    const int duration = decoder_->PacketDuration(payload_.data(), payload_.size());
    // Callers get 0 for an unknown duration, as size_t cannot carry the -1.
    return duration < 0 ? 0 : size_t(duration);
}

std::optional<AudioDecoder::EncodedAudioFrame::DecodeResult> LegacyEncodedAudioFrame::Decode(
    ArrayView<int16_t> decoded) const
{
    AudioDecoder::SpeechType speechType = AudioDecoder::kSpeech;
    // The view counts samples while the decoder's limit is in bytes.
    const int ret = decoder_->Decode(payload_.data(), payload_.size(), decoder_->SampleRateHz(),
                                     decoded.size() * sizeof(int16_t), decoded.data(), &speechType);
    if (ret < 0)
        return std::nullopt;
    return DecodeResult {size_t(ret), speechType};
}

std::vector<AudioDecoder::ParseResult> LegacyEncodedAudioFrame::SplitBySamples(AudioDecoder* decoder,
                                                                               Buffer&& payload,
                                                                               uint32_t timestamp,
                                                                               size_t bytes_per_instant,
                                                                               int sample_rate_hz)
{
    std::vector<AudioDecoder::ParseResult> results;
    const size_t instants = bytes_per_instant ? payload.size() / bytes_per_instant : 0;
    const size_t instantsPer20Ms = sample_rate_hz > 0 ? size_t(sample_rate_hz) / 50 : 0;
    // A rate below 50 Hz gives 0 instants per 20 ms, and the halving below would then never end.
    if (instantsPer20Ms == 0 || instants <= instantsPer20Ms) {
        results.emplace_back(timestamp, 0, std::make_unique<LegacyEncodedAudioFrame>(decoder, std::move(payload)));
        return results;
    }
    // Chunks of 20 up to 40 ms; bytes that do not fill an instant stay with the last one.
    size_t chunk = instants;
    // 60 ms at 8 kHz is 480 instants against 160 per 20 ms: one halving gives 240, so two 30 ms
    // frames at timestamp and timestamp + 240.
    while (chunk >= 2 * instantsPer20Ms)
        chunk /= 2;
    const size_t chunkBytes = chunk * bytes_per_instant;
    for (size_t offset = 0, k = 0; offset < payload.size(); offset += chunkBytes, ++k) {
        // With 2 bytes per instant and 8 kHz, 961 bytes make chunks of 480; the second finds 481
        // left, less than 482, and takes them all. The break then keeps the odd byte from becoming
        // a frame of its own.
        const size_t size = payload.size() - offset < chunkBytes + bytes_per_instant ? payload.size() - offset : chunkBytes;
        results.emplace_back(timestamp + uint32_t(k * chunk), 0,
                             std::make_unique<LegacyEncodedAudioFrame>(decoder, Buffer(payload.data() + offset, size)));
        if (size != chunkBytes)
            break;
    }
    return results;
}

} // namespace Halvoren::RTC
