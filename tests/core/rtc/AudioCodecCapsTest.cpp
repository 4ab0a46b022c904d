/*
 * Checks how audio formats move between SDP text and GStreamer caps, and how multiopus formats
 * without a channel layout get one. Codec names in rtpmap lines are lower-cased, single formats
 * become elementary or RTP caps, and a missing layout is filled in from the list of supported
 * decoders, for one format or for a whole description. Results are compared as exact text, so the
 * order of fields and the line endings count too. The layouts come from the project's own decoder
 * factory, which is also asked to decode with them.
 */
#include "codecs/AudioCodecFactories.h"
#include "rtc/codecs/AudioDecoder.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/gst/AudioCodecCaps.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;
using namespace Halvoren::RTC::Gst;

TEST(AudioCodecCaps, OpusNamesAreLowerCasedInEveryRtpmapOnly)
{
    // The session line s=OPUS and the longer name OPUSX are there to stay as they are: a name
    // changes only inside an rtpmap, and only if it is one of the two Opus names as a whole.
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
    // The layout values end up inside the caps text, so a mapping has to be a plain list of
    // numbers. "0>,rate=(int)1" would close the <...> list and add a rate field of its own, so the
    // whole format gives no caps. An incomplete layout and G722 give none either. L16 becomes
    // S16BE because its samples travel in network byte order.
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

    // The quote inside the minptime value would end the quoted text and begin a new field x, so
    // that parameter is dropped while num_streams stays. The codec name is upper-cased here, the
    // reverse of what is done to the SDP, and the channel count goes into encoding-params as a
    // string.
    const auto caps = AudioRtpCaps(SdpAudioFormat("multiopus", 48000, 6,
                                                  {{"num_streams", "4"}, {"minptime", "10\",x=(int)1"}}),
                                   111);
    EXPECT_EQ(caps, "application/x-rtp,media=audio,encoding-name=MULTIOPUS,clock-rate=48000,payload=111,"
                    "encoding-params=(string)6,num_streams=(string)\"4\"");
}

// A multiopus format with no layout decodes with our factory's layout for its channel count; any format
// that names a layout, or has no supported counterpart, is left for the decoder to judge as it is.
TEST(AudioCodecCaps, MultiopusWithoutLayoutTakesTheSupportedLayoutOfItsChannelCount)
{
    const auto factory = Halvoren::CreateAudioDecoderFactory();
    const auto supported = factory->GetSupportedDecoders();
    // Gives the layout listed for a channel count, or an empty map if there is none. The loop
    // below asserts that it is not empty before it reads keys with at(), which throws for a
    // missing one.
    const auto layoutOf = [&](size_t channels) {
        for (const auto& spec : supported)
            if (spec.format.name == "multiopus" && spec.format.num_channels == channels)
                return spec.format.parameters;
        return CodecParameterMap();
    };
    // The name is written "MultiOpus" to show that case does not matter, and useinbandfec has to
    // survive next to the added layout.
    for (size_t channels : {6u, 8u}) {
        const auto filled = WithStandardMultiopusLayout(
            SdpAudioFormat("MultiOpus", 48000, channels, {{"useinbandfec", "1"}}), supported);
        ASSERT_FALSE(layoutOf(channels).empty()) << channels;
        for (const char* key : {"num_streams", "coupled_streams", "channel_mapping"})
            EXPECT_EQ(filled.parameters.at(key), layoutOf(channels).at(key)) << channels << " " << key;
        EXPECT_EQ(filled.parameters.at("useinbandfec"), "1");
        // Having the right keys is not enough: the factory must also accept the filled format and
        // make a decoder from it.
        EXPECT_TRUE(factory->MakeAudioDecoder(filled, std::nullopt)) << filled.ToString();
    }

    // Each format has its own reason to be left alone. Half a layout is not completed, even though
    // its 4 streams are the standard number for 6 channels. The full layout with 6 streams differs
    // from the standard one and must not be replaced by it. The last two differ in clock rate and
    // in codec.
    const SdpAudioFormat unchanged[] = {
        SdpAudioFormat("multiopus", 48000, 4, {{"useinbandfec", "1"}}), // no standard layout for 4 channels
        SdpAudioFormat("multiopus", 48000, 6, {{"num_streams", "4"}}), // half a layout
        SdpAudioFormat("multiopus", 48000, 6,
                       {{"num_streams", "6"}, {"coupled_streams", "0"}, {"channel_mapping", "0,1,2,3,4,5"}}),
        SdpAudioFormat("multiopus", 44100, 6),
        SdpAudioFormat("opus", 48000, 2, {{"stereo", "1"}}),
    };
    for (const auto& format : unchanged)
        EXPECT_EQ(WithStandardMultiopusLayout(format, supported), format) << format.ToString();
    // The one that named its own layout keeps it, and decodes by it.
    EXPECT_TRUE(factory->MakeAudioDecoder(unchanged[2], std::nullopt));
}

TEST(AudioCodecCaps, RemoteDescriptionsGetTheLayoutOfEveryMultiopusPayloadThatLacksOne)
{
    // The expected texts below spell out the factory's layouts, so a change there needs a change
    // here. A coupled stream carries two channels and the others one: 4 streams with 2 coupled
    // make 6 channels, and 5 with 3 coupled make 8.
    const auto supported = Halvoren::CreateAudioDecoderFactory()->GetSupportedDecoders();
    // An fmtp line that lacks a layout is extended, and a missing one is added. The second row
    // uses bare line feeds and has no final line ending, and the added line follows suit. A
    // payload type counts within its own media section only: 96 is plain Opus in the first and
    // stays untouched, and multiopus in the second. In the row that keeps its layout the fmtp
    // stands before its rtpmap and still has to be found.
    const struct {
        const char* label;
        std::string sdp;
        std::string expected;
    } rows[] = {
        {"fmtp without layout",
         "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 multiopus/48000/6\r\na=fmtp:111 useinbandfec=1\r\n",
         "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 multiopus/48000/6\r\n"
         "a=fmtp:111 useinbandfec=1;num_streams=4;coupled_streams=2;channel_mapping=0,4,1,2,3,5\r\n"},
        {"no fmtp, and the same payload type as plain Opus in another section",
         "m=audio 9 RTP/AVP 96\na=rtpmap:96 opus/48000/2\nm=audio 9 RTP/AVP 96\na=rtpmap:96 MULTIOPUS/48000/8",
         "m=audio 9 RTP/AVP 96\na=rtpmap:96 opus/48000/2\nm=audio 9 RTP/AVP 96\na=rtpmap:96 MULTIOPUS/48000/8\n"
         "a=fmtp:96 num_streams=5;coupled_streams=3;channel_mapping=0,6,1,2,3,4,5,7"},
        {"own layout kept",
         "a=fmtp:97 num_streams=6;coupled_streams=0;channel_mapping=0,1,2,3,4,5\r\na=rtpmap:97 multiopus/48000/6\r\n",
         "a=fmtp:97 num_streams=6;coupled_streams=0;channel_mapping=0,1,2,3,4,5\r\na=rtpmap:97 multiopus/48000/6\r\n"},
        {"no standard layout for 3 channels", "a=rtpmap:97 multiopus/48000/3\r\n", "a=rtpmap:97 multiopus/48000/3\r\n"},
        {"broken rtpmap", "a=rtpmap:97 multiopus\r\na=rtpmap:98 multiopus/x/6\r\n",
         "a=rtpmap:97 multiopus\r\na=rtpmap:98 multiopus/x/6\r\n"},
        {"empty", "", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WithStandardMultiopusLayouts(row.sdp, supported), row.expected) << row.label;
}
