/*
 * Creates reference-counted byte buffers and keeps an image's used size in step with the buffer it
 * holds.
 */
#include "rtc/codecs/EncodedImage.h"

#include "rtc/base/RefCountedObject.h"

#include <algorithm>

namespace Halvoren::RTC {

scoped_refptr<EncodedImageBuffer> EncodedImageBuffer::Create(size_t size)
{
    return make_ref_counted<EncodedImageBuffer>(size);
}

scoped_refptr<EncodedImageBuffer> EncodedImageBuffer::Create(const uint8_t* data, size_t size)
{
    return make_ref_counted<EncodedImageBuffer>(data, size);
}

EncodedImage::EncodedImage() = default;
EncodedImage::EncodedImage(const EncodedImage&) = default;
EncodedImage::EncodedImage(EncodedImage&&) noexcept = default;
EncodedImage& EncodedImage::operator=(const EncodedImage&) = default;
EncodedImage& EncodedImage::operator=(EncodedImage&&) noexcept = default;
EncodedImage::~EncodedImage() = default;

void EncodedImage::SetEncodedData(scoped_refptr<EncodedImageBufferInterface> data)
{
    encoded_data_ = std::move(data);
    // The whole buffer counts as used until set_size says otherwise; a null buffer gives zero.
    size_ = encoded_data_ ? encoded_data_->size() : 0;
}

void EncodedImage::ClearEncodedData()
{
    encoded_data_ = nullptr;
    size_ = 0;
}

void EncodedImage::set_size(size_t size)
{
    // With a 1000-byte buffer, 1500 becomes 1000; without a buffer the result is zero. A later
    // call may raise the size again, since the limit is the buffer, not the current size.
    size_ = std::min(size, encoded_data_ ? encoded_data_->size() : size_t(0));
}

} // namespace Halvoren::RTC
