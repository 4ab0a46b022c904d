#include "codecs/VideoCodecFactories.h"

#include "codecs/AVCTemplateAdapters.h"
#include "rtc/VideoDecoderFactoryTemplate.h"
#include "rtc/VideoEncoderFactoryTemplate.h"
#include "rtc/VpxCodecs.h"

namespace Halvoren {

// VP8, VP9, AV1 (its adapters go between VP9 and H.264), H.264.
std::unique_ptr<RTC::VideoEncoderFactory> CreateVideoEncoderFactory()
{
    return std::make_unique<RTC::VideoEncoderFactoryTemplate<RTC::LibvpxVp8EncoderTemplateAdapter,
                                                             RTC::LibvpxVp9EncoderTemplateAdapter,
                                                             AVCEncoderTemplateAdapter>>();
}

std::unique_ptr<RTC::VideoDecoderFactory> CreateVideoDecoderFactory()
{
    return std::make_unique<RTC::VideoDecoderFactoryTemplate<RTC::LibvpxVp8DecoderTemplateAdapter,
                                                             RTC::LibvpxVp9DecoderTemplateAdapter,
                                                             AVCDecoderTemplateAdapter>>();
}

} // namespace Halvoren
