#include "codecs/VideoCodecFactories.h"

#include "codecs/AVCTemplateAdapters.h"
#include "codecs/Av1Codecs.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/codecs/VpxCodecs.h"

namespace Halvoren {

// VP8, VP9, AV1, H.264.
std::unique_ptr<RTC::VideoEncoderFactory> CreateVideoEncoderFactory()
{
    return std::make_unique<RTC::VideoEncoderFactoryTemplate<RTC::LibvpxVp8EncoderTemplateAdapter,
                                                             RTC::LibvpxVp9EncoderTemplateAdapter,
                                                             RTC::LibaomAv1EncoderTemplateAdapter,
                                                             AVCEncoderTemplateAdapter>>();
}

std::unique_ptr<RTC::VideoDecoderFactory> CreateVideoDecoderFactory()
{
    return std::make_unique<RTC::VideoDecoderFactoryTemplate<RTC::LibvpxVp8DecoderTemplateAdapter,
                                                             RTC::LibvpxVp9DecoderTemplateAdapter,
                                                             RTC::Dav1dDecoderTemplateAdapter,
                                                             AVCDecoderTemplateAdapter>>();
}

} // namespace Halvoren
