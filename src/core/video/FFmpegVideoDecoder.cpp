/*
 * Turns one compressed packet into at most one frame through libavcodec, keeping the codec context
 * and the packet buffer between calls. Decode first has SetUpCodec reuse or reopen the context,
 * then copies the input into the buffer, sends it and asks for one frame.
 */
#include "video/FFmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

namespace Halvoren {

FFmpegVideoDecoder::~FFmpegVideoDecoder()
{
    Free();
    std::free(packetBuffer_);
}

void FFmpegVideoDecoder::Free()
{
    if (codecContext_)
        avcodec_free_context(&codecContext_);
    codec_ = nullptr;
}

bool FFmpegVideoDecoder::SetUpCodec(int codecId, int width, int height)
{
    if (codecContext_ && codec_ && codec_->id == codecId && codecContext_->width == width
        && codecContext_->height == height)
        return true;
    Free();
    const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (!decoder)
        return false;
    codecContext_ = avcodec_alloc_context3(decoder);
    if (!codecContext_)
        return false;
    codecContext_->width = codecContext_->coded_width = width;
    codecContext_->height = codecContext_->coded_height = height;
    // Single frames in, single frames out: no frame threading delay.
    codecContext_->thread_count = 1;
    if (avcodec_open2(codecContext_, decoder, nullptr) < 0) {
        // Also sets the pointer to null, so a failed open leaves nothing for the next call to
        // mistake for a usable context.
        avcodec_free_context(&codecContext_);
        return false;
    }
    codec_ = decoder;
    return true;
}

AVFrame* FFmpegVideoDecoder::Decode(int codecId, int width, int height, const unsigned char* data, size_t size,
                                    std::optional<int64_t> presentationTimestamp)
{
    // The packet's size is an int, so the input and its padding together must fit in one.
    if (!SetUpCodec(codecId, width, height) || (!data && size > 0) || size > size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return nullptr;
    const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (packetCapacity_ < needed) {
        auto* grown = static_cast<unsigned char*>(std::realloc(packetBuffer_, needed));
        // A failed realloc leaves the old block valid and still owned by packetBuffer_.
        if (!grown)
            throw std::bad_alloc();
        packetBuffer_ = grown;
        packetCapacity_ = needed;
    }
    if (size > 0)
        std::memcpy(packetBuffer_, data, size);
    // libavcodec may read past the packet's end and needs zeros there; this also wipes the tail of
    // a longer earlier packet.
    std::memset(packetBuffer_ + size, 0, packetCapacity_ - size);

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return nullptr;
    // The packet gets no reference-counted buffer, so freeing it leaves packetBuffer_ for the next
    // call.
    packet->data = packetBuffer_;
    packet->size = static_cast<int>(size);
    packet->pts = presentationTimestamp ? *presentationTimestamp : AV_NOPTS_VALUE;
    const int sent = avcodec_send_packet(codecContext_, packet);
    AVFrame* frame = nullptr;
    if (sent == 0 || sent == AVERROR(EAGAIN)) {
        frame = av_frame_alloc();
        if (frame && avcodec_receive_frame(codecContext_, frame) != 0)
            av_frame_free(&frame);
    }
    av_packet_free(&packet);
    return frame;
}

} // namespace Halvoren
