#pragma once

#include "rtc/base/ArrayView.h"
#include "rtc/base/Buffer.h"
#include "rtc/base/Units.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Halvoren::RTC {

// An audio encoder fed 10 ms blocks of interleaved 16-bit samples. Thread: the send stream's audio
// thread only.
class AudioEncoder {
public:
    enum class CodecType { kOther = 0, kOpus = 1, kPcmA = 2, kPcmU = 3, kG722 = 4, kL16 = 5 };
    enum class Application { kSpeech, kAudio };

    struct EncodedInfoLeaf {
        size_t encoded_bytes = 0;
        uint32_t encoded_timestamp = 0;
        int payload_type = 0;
        bool send_even_if_empty = false;
        bool speech = true;
        CodecType encoder_type = CodecType::kOther;
    };

    struct EncodedInfo : EncodedInfoLeaf {
        std::vector<EncodedInfoLeaf> redundant;
    };

    virtual ~AudioEncoder() = default;

    virtual int SampleRateHz() const = 0;
    virtual size_t NumChannels() const = 0;
    virtual int RtpTimestampRateHz() const { return SampleRateHz(); }
    virtual size_t Num10MsFramesInNextPacket() const = 0;
    virtual size_t Max10MsFramesInAPacket() const = 0;
    virtual int GetTargetBitrate() const = 0;

    // audio holds SampleRateHz()/100 samples per channel; the payload, if any, is appended to encoded.
    // A block of the wrong size is refused with an empty result.
    EncodedInfo Encode(uint32_t rtp_timestamp, ArrayView<const int16_t> audio, Buffer* encoded);

    virtual bool SetFec(bool enable) { return !enable; }
    virtual bool SetDtx(bool enable) { return !enable; }
    virtual bool GetDtx() const { return false; }
    virtual bool SetApplication(Application) { return false; }
    virtual void SetMaxPlaybackRate(int /*frequency_hz*/) {}
    virtual void SetTargetBitrate(int /*target_bps*/) {}
    virtual void Reset() = 0;

    virtual void OnReceivedUplinkPacketLossFraction(float /*fraction*/) {}
    virtual void OnReceivedTargetAudioBitrate(int target_bps) { SetTargetBitrate(target_bps); }
    virtual void OnReceivedUplinkBandwidth(int target_bps, std::optional<int64_t> /*bwe_period_ms*/)
    {
        SetTargetBitrate(target_bps);
    }
    virtual void OnReceivedOverhead(size_t /*overhead_bytes_per_packet*/) {}
    virtual void OnReceivedRtt(int /*rtt_ms*/) {}

    virtual std::optional<std::pair<TimeDelta, TimeDelta>> GetFrameLengthRange() const = 0;
    virtual std::optional<std::pair<DataRate, DataRate>> GetBitrateRange() const { return std::nullopt; }

protected:
    virtual EncodedInfo EncodeImpl(uint32_t rtp_timestamp, ArrayView<const int16_t> audio, Buffer* encoded) = 0;
};

} // namespace Halvoren::RTC
