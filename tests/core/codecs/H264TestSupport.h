/*
 * Supplies what tests of H.264 encoders and decoders need: codec settings, frames, a picture
 * comparison, collectors for the codec callbacks and small Annex B readers. A test registers a
 * collector with the codec, feeds it frames and then inspects what was collected, passing encoded
 * bytes to the readers. The collectors append to plain vectors without a lock, so they must not be
 * read while a codec may still be delivering.
 */
#pragma once

#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/codecs/VideoCodec.h"
#include "support/VideoPattern.h"
#include "rtc/video/VideoFrame.h"

#include <libyuv/compare.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Halvoren::Test {

// One H.264 stream at 30 fps, allowed up to twice its start rate.
inline RTC::VideoCodec H264Codec(int width, int height, unsigned startKbps)
{
    RTC::VideoCodec codec;
    codec.codecType = RTC::kVideoCodecH264;
    // The codec holds 16-bit sizes, so a width or height above 65535 would wrap.
    codec.width = uint16_t(width);
    codec.height = uint16_t(height);
    codec.maxFramerate = 30;
    codec.startBitrate = startKbps;
    codec.maxBitrate = startKbps * 2;
    return codec;
}

// RTP video time runs at 90 kHz, so 3000 ticks become 33333 µs, plus 1000, which keeps the time of
// frame 0 above zero. The product is taken in 64 bits because 32 bits would overflow after about
// 47 seconds of video.
inline RTC::VideoFrame MakeFrame(const RTC::scoped_refptr<RTC::VideoFrameBuffer>& buffer, uint32_t rtpTimestamp)
{
    return RTC::VideoFrame::Builder()
        .set_video_frame_buffer(buffer)
        .set_rtp_timestamp(rtpTimestamp)
        .set_timestamp_us(int64_t(rtpTimestamp) * 1000 / 90 + 1000)
        .build();
}

// The size comes from the first picture alone, so the second must be at least as large.
inline double Psnr(const RTC::I420BufferInterface& a, const RTC::I420BufferInterface& b)
{
    return libyuv::I420Psnr(a.DataY(), a.StrideY(), a.DataU(), a.StrideU(), a.DataV(), a.StrideV(), b.DataY(),
                            b.StrideY(), b.DataU(), b.StrideU(), b.DataV(), b.StrideV(), a.width(), a.height());
}

struct EncodedCollector : RTC::EncodedImageCallback {
    struct Output {
        RTC::EncodedImage image;
        RTC::CodecSpecificInfo info;
    };
    Result OnEncodedImage(const RTC::EncodedImage& image, const RTC::CodecSpecificInfo* info) override
    {
        // The info pointer may be null; a default one is stored then, so each image still has its
        // entry.
        outputs.push_back({image, info ? *info : RTC::CodecSpecificInfo()});
        return Result(Result::OK);
    }
    std::vector<Output> outputs;
};

struct DecodedCollector : RTC::DecodedImageCallback {
    int32_t Decoded(RTC::VideoFrame& frame) override
    {
        frames.push_back(frame);
        return 0;
    }
    // Only this overload records a QP, so qps lines up with frames only if the decoder reports
    // through it alone.
    void Decoded(RTC::VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t> qp) override
    {
        frames.push_back(frame);
        qps.push_back(qp);
    }
    std::vector<RTC::VideoFrame> frames;
    std::vector<std::optional<uint8_t>> qps;
};

// NAL unit types of an Annex B access unit, in order.
inline std::vector<int> NalTypes(const uint8_t* data, size_t size)
{
    std::vector<int> types;
    // A four-byte start code ends in the three-byte one, so both kinds are found. The bound leaves
    // room for the header byte, whose low five bits are the type: 0x67 gives 7, an SPS.
    for (size_t i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            types.push_back(data[i + 3] & 0x1f);
            i += 2;
        }
    return types;
}

// What the parameter sets of an Annex B access unit declare: profile_idc and level_idc of its first
// SPS and entropy_coding_mode_flag of its first PPS (-1 where the unit has none).
struct ParameterSets {
    int profileIdc = -1;
    int levelIdc = -1;
    int entropyCodingMode = -1;
};

inline ParameterSets ReadParameterSets(const uint8_t* data, size_t size)
{
    ParameterSets sets;
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    for (size_t n = 0; n < starts.size(); ++n) {
        // A unit ends where the next start code begins. A four-byte code leaves one extra zero at
        // the end, which does not matter as only the leading fields are read.
        const size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : size;
        // The unit's payload without its emulation-prevention bytes.
        std::vector<uint8_t> rbsp;
        for (size_t i = starts[n] + 1; i < end; ++i) {
            // In 00 00 03 the 3 was inserted by the encoder and is dropped. The index check makes
            // sure that both zeros belong to the payload, not to the header.
            if (i >= starts[n] + 3 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0)
                continue;
            rbsp.push_back(data[i]);
        }
        size_t bit = 0;
        auto readBit = [&]() -> int {
            // Reading past the end gives zeros, and the limit of 32 in readUe stops its loop on
            // such input.
            if (bit / 8 >= rbsp.size())
                return 0;
            const int value = (rbsp[bit / 8] >> (7 - bit % 8)) & 1;
            ++bit;
            return value;
        };
        // Exp-Golomb: count the zeros before the first 1, then read as many bits. 00101 has two
        // zeros and the remainder 01, so it gives 3 + 1 = 4.
        auto readUe = [&]() {
            int zeros = 0;
            while (readBit() == 0 && zeros < 32)
                ++zeros;
            uint32_t value = 0;
            for (int z = 0; z < zeros; ++z)
                value = value << 1 | uint32_t(readBit());
            return (1u << zeros) - 1 + value;
        };
        const int type = data[starts[n]] & 0x1f;
        // The bytes are profile, constraint flags, level. The test for a negative value keeps the
        // first SPS when more follow.
        if (type == 7 && sets.profileIdc < 0 && rbsp.size() >= 3) {
            sets.profileIdc = rbsp[0];
            sets.levelIdc = rbsp[2];
        } else if (type == 8 && sets.entropyCodingMode < 0) {
            // Both ids vary in length, so they must be read to reach the flag behind them.
            readUe(); // pic_parameter_set_id
            readUe(); // seq_parameter_set_id
            sets.entropyCodingMode = readBit();
        }
    }
    return sets;
}

} // namespace Halvoren::Test
