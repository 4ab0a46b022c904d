#include "rtc/gst/AudioCodecCaps.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;
using namespace Halvoren::RTC::Gst;

TEST(AudioCodecCaps, OpusNamesAreLowerCasedInEveryRtpmapOnly)
{
    const std::string sdp = "v=0\r\n"
                            "s=OPUS\r\n"
                            "m=audio 9 UDP/TLS/RTP/SAVPF 96 97 98\r\n"
                            "a=rtpmap:96 OPUS/48000/2\r\n"
                            "a=rtpmap:97 MULTIOPUS/48000/6\r\n"
                            "a=rtpmap:98 L16/48000/1\r\n"
                            "a=fmtp:97 channel_mapping=0,4,1,2,3,5;num_streams=4;coupled_streams=2\r\n"
                            "a=rtpmap:99 OPUSX/48000\r\n";
    const std::string expected = "v=0\r\n"
                                 "s=OPUS\r\n"
                                 "m=audio 9 UDP/TLS/RTP/SAVPF 96 97 98\r\n"
                                 "a=rtpmap:96 opus/48000/2\r\n"
                                 "a=rtpmap:97 multiopus/48000/6\r\n"
                                 "a=rtpmap:98 L16/48000/1\r\n"
                                 "a=fmtp:97 channel_mapping=0,4,1,2,3,5;num_streams=4;coupled_streams=2\r\n"
                                 "a=rtpmap:99 OPUSX/48000\r\n";
    EXPECT_EQ(NormaliseCodecNames(sdp), expected);
    EXPECT_EQ(NormaliseCodecNames("a=rtpmap:96 OPUS"), "a=rtpmap:96 OPUS"); // no clock rate: not an rtpmap we know
    EXPECT_EQ(NormaliseCodecNames(""), "");
}

TEST(AudioCodecCaps, FormatsBecomeCapsAndFmtpCannotInjectFields)
{
    const struct {
        SdpAudioFormat format;
        std::optional<std::string> elementary;
    } rows[] = {
        {SdpAudioFormat("opus", 48000, 2), "audio/x-opus,channel-mapping-family=0,rate=48000,channels=2"},
        {SdpAudioFormat("L16", 44100, 6), "audio/x-raw,format=S16BE,layout=interleaved,rate=44100,channels=6"},
        {SdpAudioFormat("multiopus", 48000, 6,
                        {{"channel_mapping", "0,4,1,2,3,5"}, {"num_streams", "4"}, {"coupled_streams", "2"}}),
         "audio/x-opus,channel-mapping-family=1,rate=48000,channels=6,stream-count=4,coupled-count=2,"
         "channel-mapping=(int)<0,4,1,2,3,5>"},
        {SdpAudioFormat("multiopus", 48000, 6,
                        {{"channel_mapping", "0>,rate=(int)1"}, {"num_streams", "4"}, {"coupled_streams", "2"}}),
         std::nullopt},
        {SdpAudioFormat("multiopus", 48000, 6, {{"num_streams", "4"}}), std::nullopt},
        {SdpAudioFormat("G722", 8000, 1), std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AudioElementaryCaps(row.format), row.elementary) << row.format.ToString();

    const auto caps = AudioRtpCaps(SdpAudioFormat("multiopus", 48000, 6,
                                                  {{"num_streams", "4"}, {"minptime", "10\",x=(int)1"}}),
                                   111);
    EXPECT_EQ(caps, "application/x-rtp,media=audio,encoding-name=MULTIOPUS,clock-rate=48000,payload=111,"
                    "encoding-params=(string)6,num_streams=(string)\"4\"");
}
