/*
 * Holds one encoded picture as a reference-counted byte buffer plus its metadata. The image stores
 * a pointer to the buffer and, separately, the number of bytes in use, so the payload can be cut
 * short without touching the memory. Copying an image copies the metadata but shares the buffer,
 * so a write through one copy shows in the others. Attach the buffer first and adjust the size
 * afterwards, because attaching resets the size to the full buffer.
 */
#pragma once

#include "rtc/video/ColorSpace.h"
#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/codecs/VideoCodecType.h"
#include "rtc/video/VideoRotation.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

class EncodedImageBufferInterface : public RefCountInterface {
public:
    virtual const uint8_t* data() const = 0;
    virtual uint8_t* data() = 0;
    virtual size_t size() const = 0;
};

class EncodedImageBuffer : public EncodedImageBufferInterface {
public:
    static scoped_refptr<EncodedImageBuffer> Create() { return Create(0); }
    static scoped_refptr<EncodedImageBuffer> Create(size_t size);
    static scoped_refptr<EncodedImageBuffer> Create(const uint8_t* data, size_t size);

    const uint8_t* data() const override { return buffer_.data(); }
    uint8_t* data() override { return buffer_.data(); }
    size_t size() const override { return buffer_.size(); }
    // An EncodedImage that already holds this buffer keeps its old size, so attach the buffer
    // again or call set_size after resizing. Growing may move the bytes, which invalidates
    // pointers taken from data().
    void Realloc(size_t size) { buffer_.resize(size); }

protected:
    explicit EncodedImageBuffer(size_t size) : buffer_(size) {}
    // Copies the bytes, so the caller's memory need not outlive the call.
    EncodedImageBuffer(const uint8_t* data, size_t size) : buffer_(data, data + size) {}

private:
    std::vector<uint8_t> buffer_;
};

enum class VideoContentType : uint8_t { UNSPECIFIED = 0, SCREENSHARE = 1 };

// One encoded access unit (for H.264, Annex B) and what the sender and receiver need to know about it.
class EncodedImage {
public:
    EncodedImage();
    EncodedImage(const EncodedImage&);
    EncodedImage(EncodedImage&&) noexcept;
    EncodedImage& operator=(const EncodedImage&);
    EncodedImage& operator=(EncodedImage&&) noexcept;
    ~EncodedImage();

    // RTP timestamp (90 kHz).
    void SetRtpTimestamp(uint32_t timestamp) { timestamp_rtp_ = timestamp; }
    uint32_t RtpTimestamp() const { return timestamp_rtp_; }
    // Reads the same field as RtpTimestamp, so the two pairs of accessors can be mixed.
    uint32_t Timestamp() const { return timestamp_rtp_; }
    void SetTimestamp(uint32_t timestamp) { timestamp_rtp_ = timestamp; }

    std::optional<int> SpatialIndex() const { return spatial_index_; }
    void SetSpatialIndex(std::optional<int> index) { spatial_index_ = index; }
    std::optional<int> TemporalIndex() const { return temporal_index_; }
    void SetTemporalIndex(std::optional<int> index) { temporal_index_ = index; }

    const std::optional<RTC::ColorSpace>& ColorSpace() const { return color_space_; }
    void SetColorSpace(const std::optional<RTC::ColorSpace>& color_space) { color_space_ = color_space; }

    VideoFrameType FrameType() const { return _frameType; }
    void SetFrameType(VideoFrameType type) { _frameType = type; }
    bool IsKey() const { return _frameType == VideoFrameType::kVideoFrameKey; }

    // Hands out another reference, which keeps the bytes alive after the image is cleared or
    // destroyed.
    scoped_refptr<EncodedImageBufferInterface> GetEncodedData() const { return encoded_data_; }
    void SetEncodedData(scoped_refptr<EncodedImageBufferInterface> data);
    void ClearEncodedData();
    const uint8_t* data() const { return encoded_data_ ? encoded_data_->data() : nullptr; }
    size_t size() const { return size_; }
    // Shrinks the used part; never beyond the buffer.
    void set_size(size_t size);

    uint32_t _encodedWidth = 0;
    uint32_t _encodedHeight = 0;
    int64_t capture_time_ms_ = 0;
    int64_t ntp_time_ms_ = 0;
    VideoFrameType _frameType = VideoFrameType::kVideoFrameDelta;
    VideoRotation rotation_ = kVideoRotation_0;
    VideoContentType content_type_ = VideoContentType::UNSPECIFIED;
    // Starts at -1 because zero is a valid quantiser and could not mark a missing one.
    int qp_ = -1;

private:
    scoped_refptr<EncodedImageBufferInterface> encoded_data_;
    // Bytes in use, never more than the buffer held when this was set.
    size_t size_ = 0;
    uint32_t timestamp_rtp_ = 0;
    std::optional<int> spatial_index_;
    std::optional<int> temporal_index_;
    std::optional<RTC::ColorSpace> color_space_;
};

} // namespace Halvoren::RTC
