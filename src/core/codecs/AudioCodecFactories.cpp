/*
 * Builds the audio encoder and decoder factories from two adapter lists that name Opus, Multiopus
 * and LPCM16 in the same order.
 */
#include "codecs/AudioCodecFactories.h"

#include "codecs/LPCM16.h"
#include "codecs/OpusTemplateAdapters.h"
#include "rtc/codecs/AudioDecoderFactoryTemplate.h"
#include "rtc/codecs/AudioEncoderFactoryTemplate.h"

namespace Halvoren {

RTC::scoped_refptr<RTC::AudioEncoderFactory> CreateAudioEncoderFactory()
{
    // Reordering these arguments changes which codec is offered first; the decoder list below
    // follows the same order.
    return RTC::CreateAudioEncoderFactory<OpusAudioEncoderTemplateAdapter, MultiopusAudioEncoderTemplateAdapter,
                                          LPCM16AudioEncoderTemplateAdapter>();
}

RTC::scoped_refptr<RTC::AudioDecoderFactory> CreateAudioDecoderFactory()
{
    return RTC::CreateAudioDecoderFactory<OpusAudioDecoderTemplateAdapter, MultiopusAudioDecoderTemplateAdapter,
                                          LPCM16AudioDecoderTemplateAdapter>();
}

} // namespace Halvoren
