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
    std::free(packetBuffer);
}

void FFmpegVideoDecoder::Free()
{
    if (codecContext)
        avcodec_free_context(&codecContext);
    codec = nullptr;
}

bool FFmpegVideoDecoder::SetUpCodec(int codecId, int width, int height)
{
    if (codecContext && codec && codec->id == codecId && codecContext->width == width
        && codecContext->height == height)
        return true;
    Free();
    const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (!decoder)
        return false;
    codecContext = avcodec_alloc_context3(decoder);
    if (!codecContext)
        return false;
    codecContext->width = codecContext->coded_width = width;
    codecContext->height = codecContext->coded_height = height;
    // Single frames in, single frames out: no frame threading delay.
    codecContext->thread_count = 1;
    if (avcodec_open2(codecContext, decoder, nullptr) < 0) {
        avcodec_free_context(&codecContext);
        return false;
    }
    codec = decoder;
    return true;
}

AVFrame* FFmpegVideoDecoder::Decode(int codecId, int width, int height, const unsigned char* data, size_t size,
                                    std::optional<int64_t> presentationTimestamp)
{
    if (!SetUpCodec(codecId, width, height) || (!data && size > 0) || size > size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return nullptr;
    const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (packetCapacity < needed) {
        auto* grown = static_cast<unsigned char*>(std::realloc(packetBuffer, needed));
        if (!grown)
            throw std::bad_alloc();
        packetBuffer = grown;
        packetCapacity = needed;
    }
    if (size > 0)
        std::memcpy(packetBuffer, data, size);
    std::memset(packetBuffer + size, 0, packetCapacity - size);

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return nullptr;
    packet->data = packetBuffer;
    packet->size = static_cast<int>(size);
    packet->pts = presentationTimestamp ? *presentationTimestamp : AV_NOPTS_VALUE;
    const int sent = avcodec_send_packet(codecContext, packet);
    AVFrame* frame = nullptr;
    if (sent == 0 || sent == AVERROR(EAGAIN)) {
        frame = av_frame_alloc();
        if (frame && avcodec_receive_frame(codecContext, frame) != 0)
            av_frame_free(&frame);
    }
    av_packet_free(&packet);
    return frame;
}

} // namespace Halvoren
